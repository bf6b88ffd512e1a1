# The image libraries: libspng (PNG pixels), libimagequant (palettes) and stb_image_resize
# (resampling), as the targets glyphwright::spng, glyphwright::imagequant and
# glyphwright::stb.
#
# Where a program is linked whole (every Windows program, the static converter) they are
# the static builds of Debian's own source packages that scripts/build-deps leaves in
# build/deps/TARGET; elsewhere (the distribution's package, the sanitizer and fuzz builds)
# the system's shared libraries, found through pkg-config. stb is headers only, from
# Debian's libstb-dev on both systems. Included where zlib is found (src/format), whose
# target the static libspng links.
if(WIN32)
  set(_glyphwright_deps_target ${CMAKE_SYSTEM_PROCESSOR})
elseif(GLYPHWRIGHT_STATIC_CONVERTER AND NOT GLYPHWRIGHT_SANITIZE AND NOT GLYPHWRIGHT_FUZZ)
  set(_glyphwright_deps_target linux)
else()
  set(_glyphwright_deps_target "")
endif()

if(_glyphwright_deps_target)
  set(GLYPHWRIGHT_DEPS_PREFIX ${PROJECT_SOURCE_DIR}/build/deps/${_glyphwright_deps_target}
      CACHE PATH "Where scripts/build-deps left the static libspng and libimagequant")
  # The prefix is outside the cross toolchain's root, so it is searched as it stands.
  find_path(GLYPHWRIGHT_SPNG_INCLUDE spng.h PATHS ${GLYPHWRIGHT_DEPS_PREFIX}/include
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  find_library(GLYPHWRIGHT_SPNG_LIBRARY libspng.a PATHS ${GLYPHWRIGHT_DEPS_PREFIX}/lib
               NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  find_path(GLYPHWRIGHT_IMAGEQUANT_INCLUDE libimagequant.h PATHS ${GLYPHWRIGHT_DEPS_PREFIX}/include
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  find_library(GLYPHWRIGHT_IMAGEQUANT_LIBRARY libimagequant.a PATHS ${GLYPHWRIGHT_DEPS_PREFIX}/lib
               NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT GLYPHWRIGHT_SPNG_INCLUDE OR NOT GLYPHWRIGHT_SPNG_LIBRARY
     OR NOT GLYPHWRIGHT_IMAGEQUANT_INCLUDE OR NOT GLYPHWRIGHT_IMAGEQUANT_LIBRARY)
    unset(GLYPHWRIGHT_SPNG_INCLUDE CACHE)
    unset(GLYPHWRIGHT_SPNG_LIBRARY CACHE)
    unset(GLYPHWRIGHT_IMAGEQUANT_INCLUDE CACHE)
    unset(GLYPHWRIGHT_IMAGEQUANT_LIBRARY CACHE)
    message(FATAL_ERROR "No static libspng and libimagequant in ${GLYPHWRIGHT_DEPS_PREFIX}: "
            "run scripts/build-deps ${_glyphwright_deps_target} (scripts/deps does for Linux, "
            "scripts/build-windows for Windows), or configure with "
            "-DGLYPHWRIGHT_STATIC_CONVERTER=OFF to link the system's shared libraries")
  endif()
  add_library(glyphwright_spng STATIC IMPORTED GLOBAL)
  set_target_properties(glyphwright_spng PROPERTIES IMPORTED_LOCATION ${GLYPHWRIGHT_SPNG_LIBRARY})
  target_include_directories(glyphwright_spng INTERFACE ${GLYPHWRIGHT_SPNG_INCLUDE})
  # Built with SPNG_STATIC, its callers must see the same declarations.
  target_compile_definitions(glyphwright_spng INTERFACE SPNG_STATIC)
  # libspng's own zlib is the one the format layer links (cmake at src/format).
  target_link_libraries(glyphwright_spng INTERFACE ZLIB::ZLIB)
  add_library(glyphwright_imagequant STATIC IMPORTED GLOBAL)
  set_target_properties(glyphwright_imagequant PROPERTIES
                        IMPORTED_LOCATION ${GLYPHWRIGHT_IMAGEQUANT_LIBRARY})
  target_include_directories(glyphwright_imagequant INTERFACE ${GLYPHWRIGHT_IMAGEQUANT_INCLUDE})
  if(NOT WIN32)
    target_link_libraries(glyphwright_spng INTERFACE m)
    target_link_libraries(glyphwright_imagequant INTERFACE m)
  endif()
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(GLYPHWRIGHT_SPNG REQUIRED IMPORTED_TARGET GLOBAL spng)
  pkg_check_modules(GLYPHWRIGHT_IMAGEQUANT REQUIRED IMPORTED_TARGET GLOBAL imagequant)
  add_library(glyphwright_spng INTERFACE IMPORTED GLOBAL)
  target_link_libraries(glyphwright_spng INTERFACE PkgConfig::GLYPHWRIGHT_SPNG)
  add_library(glyphwright_imagequant INTERFACE IMPORTED GLOBAL)
  target_link_libraries(glyphwright_imagequant INTERFACE PkgConfig::GLYPHWRIGHT_IMAGEQUANT)
endif()
add_library(glyphwright::spng ALIAS glyphwright_spng)
add_library(glyphwright::imagequant ALIAS glyphwright_imagequant)

# Only stb's own folder goes on the include path: on Windows the rest of /usr/include is
# the build machine's C library.
find_path(GLYPHWRIGHT_STB_INCLUDE stb_image_resize.h PATHS /usr/include PATH_SUFFIXES stb
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
add_library(glyphwright_stb INTERFACE IMPORTED GLOBAL)
target_include_directories(glyphwright_stb SYSTEM INTERFACE ${GLYPHWRIGHT_STB_INCLUDE})
add_library(glyphwright::stb ALIAS glyphwright_stb)
