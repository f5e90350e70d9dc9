# Cross-compiles for 32-bit Windows with MinGW-w64: the exes run on 32- and 64-bit Windows alike.
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

# A DLL's CALLBACK exports are named Name@N on i686: the alias exports each as Name too, so that
# GetProcAddress finds it by the name it has on x86_64, and the import library still links.
string(APPEND CMAKE_SHARED_LINKER_FLAGS_INIT " -Wl,--add-stdcall-alias")
string(APPEND CMAKE_MODULE_LINKER_FLAGS_INIT " -Wl,--add-stdcall-alias")

# Code that cannot throw leaves out the tables of GCC's own unwinder (.eh_frame): on i686 only a
# C++ throw reads them, and Windows's exceptions walk a chain on the stack. On x86_64 the tables
# are Windows's own (.pdata, .xdata), which it needs to unwind through any frame: they stay.
set(MINGW_W64_NO_UNWIND_TABLES -fno-asynchronous-unwind-tables)
