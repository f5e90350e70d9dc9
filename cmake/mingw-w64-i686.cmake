# Cross-compiles for 32-bit Windows with MinGW-w64: the exes run on 32- and 64-bit Windows alike.
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
