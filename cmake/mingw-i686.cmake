# Toolchain for i686 Windows: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
set(GLYPHWRIGHT_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
