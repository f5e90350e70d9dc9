# What the MinGW-w64 toolchains share. The including file sets CMAKE_SYSTEM_PROCESSOR to the
# compilers' target (x86_64 or i686); the results run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(MINGW_W64_TRIPLET ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)

# The posix-thread compilers: the others have no std::thread or std::mutex.
set(CMAKE_C_COMPILER ${MINGW_W64_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_W64_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_W64_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_W64_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Every exe and DLL needs no MinGW DLLs beside it: the runtime is linked into each.
set(MINGW_W64_STATIC_RUNTIME "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${MINGW_W64_STATIC_RUNTIME}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${MINGW_W64_STATIC_RUNTIME}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${MINGW_W64_STATIC_RUNTIME}")

# wine64, or for a 32-bit exe the 32-bit loader beside it (see run-under-wine).
find_program(WINE64_PROGRAM wine64 PATHS /usr/lib/wine /usr/lib64/wine NO_DEFAULT_PATH)
find_program(WINE64_PROGRAM wine64)
# Through a wrapper that reports a failing exe's exit code in the test's log.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/run-under-wine ${WINE64_PROGRAM})
