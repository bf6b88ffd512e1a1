# Cross-compiling for Windows with Debian's mingw-w64; included by the per-target toolchain
# files (mingw-i686.cmake, mingw-x86_64.cmake), which set GLYPHWRIGHT_MINGW_ARCH first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${GLYPHWRIGHT_MINGW_ARCH})
set(_mingw_triple ${GLYPHWRIGHT_MINGW_ARCH}-w64-mingw32)

# The posix thread model: GoogleTest needs std::mutex, which GCC 12's win32 model lacks.
# Its winpthread is linked in below, so no program needs libwinpthread-1.dll.
set(CMAKE_C_COMPILER ${_mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw_triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Each program is one file that needs no DLL beyond Windows' own: libgcc, libstdc++ and
# winpthread are all linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Tests run under Wine, in a prefix of the build's own, so that nothing of the user's is
# touched; scripts/build-windows creates it and keeps its server running around CTest.
# No Mono or Gecko: their install dialogs would wait for a click.
set(GLYPHWRIGHT_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "Wine prefix for the tests")
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${GLYPHWRIGHT_WINEPREFIX} WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml= wine)
