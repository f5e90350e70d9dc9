# Makes the release zip (run by the release_zip target):
#   cmake -DNAME= -DEXE= -DSHIELD= -DREADME= -DOBJCOPY= -DSTRIP= -DOUT= -P make_package.cmake
# OUT/NAME.zip holds the folder NAME: the exe and the shield stripped, README.txt and
# SHA256SUMS.txt. Beside it: NAME.zip.sha256 and NAME-debug/, the debug information that the
# stripped files name through their debug links.
include(${CMAKE_CURRENT_LIST_DIR}/package_steps.cmake)
require_inputs(make_package.cmake NAME EXE SHIELD README OBJCOPY STRIP OUT)

set(stage ${OUT}/${NAME})
set(debug ${OUT}/${NAME}-debug)
file(REMOVE_RECURSE ${stage} ${debug} ${OUT}/${NAME}.zip ${OUT}/${NAME}.zip.sha256)
file(MAKE_DIRECTORY ${stage} ${debug})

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

zip_with_sum(${OUT} ${NAME})
file(REMOVE_RECURSE ${stage})
