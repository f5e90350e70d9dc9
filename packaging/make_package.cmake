# Makes the release zip (run by the release_zip target):
#   cmake -DNAME= -DEXE= -DSHIELD= -DREADME= -DOBJCOPY= -DSTRIP= -DOUT= -P make_package.cmake
# OUT/NAME.zip holds the folder NAME: the exe and the shield stripped, README.txt and
# SHA256SUMS.txt. Beside it: NAME.zip.sha256 and NAME-debug/, the debug information that the
# stripped files name through their debug links.
foreach(input NAME EXE SHIELD README OBJCOPY STRIP OUT)
  if(NOT DEFINED ${input} OR "${${input}}" STREQUAL "")
    message(FATAL_ERROR "make_package.cmake needs -D${input}=")
  endif()
endforeach()

set(stage ${OUT}/${NAME})
set(debug ${OUT}/${NAME}-debug)
file(REMOVE_RECURSE ${stage} ${debug} ${OUT}/${NAME}.zip ${OUT}/${NAME}.zip.sha256)
file(MAKE_DIRECTORY ${stage} ${debug})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "failed: ${ARGN}")
  endif()
endfunction()

set(sums "")
foreach(binary ${EXE} ${SHIELD})
  get_filename_component(name ${binary} NAME)
  run(${OBJCOPY} --only-keep-debug ${binary} ${debug}/${name}.debug)
  run(${STRIP} --strip-all -o ${stage}/${name} ${binary})
  # The link names the debug file by its name alone: a debugger looks for it beside the binary.
  run(${OBJCOPY} --add-gnu-debuglink=${debug}/${name}.debug ${stage}/${name})
endforeach()
file(COPY_FILE ${README} ${stage}/README.txt)

# The list in the form sha256sum -c reads, with Windows line ends for Notepad.
foreach(name cobalt_doru.exe cobalt_doru_shield.dll README.txt)
  file(SHA256 ${stage}/${name} sum)
  string(APPEND sums "${sum}  ${name}\r\n")
endforeach()
file(WRITE ${stage}/SHA256SUMS.txt "${sums}")

execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${NAME}.zip --format=zip ${NAME} WORKING_DIRECTORY ${OUT}
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not make ${OUT}/${NAME}.zip")
endif()
file(REMOVE_RECURSE ${stage})
file(SHA256 ${OUT}/${NAME}.zip sum)
file(WRITE ${OUT}/${NAME}.zip.sha256 "${sum}  ${NAME}.zip\n")
message(STATUS "${OUT}/${NAME}.zip")
