# Cross-compiles for 32-bit Windows with MinGW-w64: the exes run on 32- and 64-bit Windows alike.
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

# A DLL's CALLBACK exports are named Name@N on i686: the alias exports each as Name too, so that
# GetProcAddress finds it by the name it has on x86_64, and the import library still links.
string(APPEND CMAKE_SHARED_LINKER_FLAGS_INIT " -Wl,--add-stdcall-alias")
string(APPEND CMAKE_MODULE_LINKER_FLAGS_INIT " -Wl,--add-stdcall-alias")
