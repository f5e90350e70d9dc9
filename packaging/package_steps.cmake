# What the scripts that make the release zip and the test kit share.

# Stops with the name of the first of the -D inputs given that is not set.
function(require_inputs script)
  foreach(input ${ARGN})
    if(NOT DEFINED ${input} OR "${${input}}" STREQUAL "")
      message(FATAL_ERROR "${script} needs -D${input}=")
    endif()
  endforeach()
endfunction()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "failed: ${ARGN}")
  endif()
endfunction()

# out/name.zip of the folder out/name, and beside it name.zip.sha256, as sha256sum -c reads it.
function(zip_with_sum out name)
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${name}.zip --format=zip ${name} WORKING_DIRECTORY ${out}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "could not make ${out}/${name}.zip")
  endif()
  file(SHA256 ${out}/${name}.zip sum)
  file(WRITE ${out}/${name}.zip.sha256 "${sum}  ${name}.zip\n")
  message(STATUS "${out}/${name}.zip")
endfunction()
