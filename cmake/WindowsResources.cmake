# glyphwright_add_windows_resources(target)
# Gives the window's Windows executable the program's icon "MAINICON", the About box's
# picture "ABOUTPICTURE", the manifest (common controls 6, density awareness) and the
# version; glyphwright-convert gets its own manifest and the version. Elsewhere it does
# nothing: other systems take neither.

set(_glyphwright_rc_template ${CMAKE_CURRENT_LIST_DIR}/../packaging/windows/glyphwright.rc.in)
set(_glyphwright_rc_manifest ${CMAKE_CURRENT_LIST_DIR}/../packaging/windows/glyphwright.manifest)
set(_glyphwright_convert_manifest
    ${CMAKE_CURRENT_LIST_DIR}/../packaging/windows/glyphwright-convert.manifest)

# Writes the resource script of the window (the default) or of the converter (CONVERTER)
# to path.
function(glyphwright_write_windows_resource path)
  cmake_parse_arguments(PARSE_ARGV 1 arg "CONVERTER" "" "")
  if(arg_CONVERTER)
    # The converter's icon is drawn by the converter itself, so it carries none.
    set(GLYPHWRIGHT_RC_PICTURES "")
    set(GLYPHWRIGHT_RC_DESCRIPTION "Glyphwright converter")
    set(GLYPHWRIGHT_RC_NAME "glyphwright-convert")
    set(manifest ${_glyphwright_convert_manifest})
  else()
    get_property(icon_ico GLOBAL PROPERTY GLYPHWRIGHT_ICON_ICO)
    get_property(picture_bmp GLOBAL PROPERTY GLYPHWRIGHT_ABOUT_PICTURE_BMP)
    if(NOT icon_ico OR NOT picture_bmp)
      message(FATAL_ERROR "the program icon and the About picture are not defined yet")
    endif()
    # The resource compiler reads backslash escapes in strings; forward slashes need none.
    file(TO_CMAKE_PATH "${icon_ico}" icon_ico)
    file(TO_CMAKE_PATH "${picture_bmp}" picture_bmp)
    set(GLYPHWRIGHT_RC_PICTURES
        "MAINICON ICON \"${icon_ico}\"\nABOUTPICTURE BITMAP \"${picture_bmp}\"")
    set(GLYPHWRIGHT_RC_DESCRIPTION "Glyphwright")
    set(GLYPHWRIGHT_RC_NAME "glyphwright")
    set(manifest ${_glyphwright_rc_manifest})
  endif()
  file(TO_CMAKE_PATH "${manifest}" GLYPHWRIGHT_RC_MANIFEST)
  configure_file(${_glyphwright_rc_template} ${path} @ONLY)
endfunction()

function(glyphwright_add_windows_resources target)
  if(NOT WIN32)
    return()
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  if(target STREQUAL "glyphwright-convert")
    glyphwright_write_windows_resource(${rc} CONVERTER)
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${_glyphwright_convert_manifest}")
    target_sources(${target} PRIVATE ${rc})
    return()
  endif()
  glyphwright_write_windows_resource(${rc})
  get_property(icon_ico GLOBAL PROPERTY GLYPHWRIGHT_ICON_ICO)
  get_property(picture_bmp GLOBAL PROPERTY GLYPHWRIGHT_ABOUT_PICTURE_BMP)
  set_source_files_properties(${rc} PROPERTIES
    OBJECT_DEPENDS "${icon_ico};${picture_bmp};${_glyphwright_rc_manifest}")
  target_sources(${target} PRIVATE ${rc})
  add_dependencies(${target} glyphwright_artwork)
endfunction()
