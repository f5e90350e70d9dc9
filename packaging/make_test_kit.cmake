# Makes the test kit for Windows itself (run by the test_kit_zip target):
#   cmake -DNAME= -DRELEASE= -DTEST_EXES= -DCLIENT= -DSHORT_WAITS= -DRUNNER= -DCOMMAND_FILE= -DSKIPPED=
#         -DREADME= -DCHECKLIST= -DSTRIP= -DOUT= -P make_test_kit.cmake
# OUT/NAME.zip holds the folder NAME:
#   run-tests.cmd, kit_runner.exe, README.txt, windows-checklist.md, skipped-tests.txt
#   cobalt_doru\        the program and its shield, taken from the release zip RELEASE
#   practice_client\    the practice client
#   short_waits\        the program built with short waits for the client
#   tests\NAME\         each test exe of TEST_EXES (a list, one path a line) with the DLLs built
#                       beside it; the shield there is the release's too
# Every exe and DLL built here is stripped. Beside the zip: NAME.zip.sha256.
include(${CMAKE_CURRENT_LIST_DIR}/package_steps.cmake)
require_inputs(make_test_kit.cmake NAME RELEASE TEST_EXES CLIENT SHORT_WAITS RUNNER COMMAND_FILE SKIPPED README CHECKLIST STRIP OUT)

set(stage ${OUT}/${NAME})
set(release ${OUT}/${NAME}-release)
file(REMOVE_RECURSE ${stage} ${release} ${OUT}/${NAME}.zip ${OUT}/${NAME}.zip.sha256)
file(MAKE_DIRECTORY ${stage} ${release})

function(stripped binary folder)
  get_filename_component(name ${binary} NAME)
  file(MAKE_DIRECTORY ${stage}/${folder})
  run(${STRIP} --strip-all -o ${stage}/${folder}/${name} ${binary})
endfunction()

# With Windows line ends, which every Notepad and cmd.exe read alike.
function(text_file source name)
  file(READ ${source} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${stage}/${name} "${text}")
endfunction()

# The program and its shield byte for byte as the member unpacks them.
run(${CMAKE_COMMAND} -E tar xf ${RELEASE} WORKING_DIRECTORY ${release})
file(GLOB released ${release}/*/cobalt_doru.exe)
get_filename_component(released ${released} DIRECTORY)
file(MAKE_DIRECTORY ${stage}/cobalt_doru)
foreach(name cobalt_doru.exe cobalt_doru_shield.dll)
  file(COPY_FILE ${released}/${name} ${stage}/cobalt_doru/${name})
endforeach()

stripped(${CLIENT} practice_client)
stripped(${SHORT_WAITS} short_waits)
file(STRINGS ${TEST_EXES} tests)
foreach(test ${tests})
  get_filename_component(name ${test} NAME_WE)
  get_filename_component(built ${test} DIRECTORY)
  stripped(${test} tests/${name})
  file(GLOB dlls ${built}/*.dll)
  foreach(dll ${dlls})
    get_filename_component(dll_name ${dll} NAME)
    if(dll_name STREQUAL "cobalt_doru_shield.dll")
      file(COPY_FILE ${released}/${dll_name} ${stage}/tests/${name}/${dll_name})
    else()
      stripped(${dll} tests/${name})
    endif()
  endforeach()
endforeach()

stripped(${RUNNER} .)
text_file(${COMMAND_FILE} run-tests.cmd)
text_file(${SKIPPED} skipped-tests.txt)
text_file(${README} README.txt)
text_file(${CHECKLIST} windows-checklist.md)

zip_with_sum(${OUT} ${NAME})
file(REMOVE_RECURSE ${stage} ${release})
