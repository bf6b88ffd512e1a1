# glyphwright_add_windows_resources(target)
# Gives a Windows executable the program's icon "MAINICON", the About box's picture
# "ABOUTPICTURE", the manifest (common controls 6, density awareness) and the version.
# Elsewhere it does nothing: other systems take neither.

# Writes the resource script for the program's icon, picture, manifest and version to path.
function(glyphwright_write_windows_resource path)
  get_property(icon_ico GLOBAL PROPERTY GLYPHWRIGHT_ICON_ICO)
  get_property(picture_bmp GLOBAL PROPERTY GLYPHWRIGHT_ABOUT_PICTURE_BMP)
  if(NOT icon_ico OR NOT picture_bmp)
    message(FATAL_ERROR "the program icon and the About picture are not defined yet")
  endif()
  # The resource compiler reads backslash escapes in strings; forward slashes need none.
  file(TO_CMAKE_PATH "${icon_ico}" GLYPHWRIGHT_RC_ICON)
  file(TO_CMAKE_PATH "${picture_bmp}" GLYPHWRIGHT_RC_ABOUT_PICTURE)
  file(TO_CMAKE_PATH "${_glyphwright_rc_manifest}" GLYPHWRIGHT_RC_MANIFEST)
  configure_file(${_glyphwright_rc_template} ${path} @ONLY)
endfunction()
set(_glyphwright_rc_template ${CMAKE_CURRENT_LIST_DIR}/../packaging/windows/glyphwright.rc.in)
set(_glyphwright_rc_manifest ${CMAKE_CURRENT_LIST_DIR}/../packaging/windows/glyphwright.manifest)

function(glyphwright_add_windows_resources target)
  if(NOT WIN32)
    return()
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  glyphwright_write_windows_resource(${rc})
  get_property(icon_ico GLOBAL PROPERTY GLYPHWRIGHT_ICON_ICO)
  get_property(picture_bmp GLOBAL PROPERTY GLYPHWRIGHT_ABOUT_PICTURE_BMP)
  set_source_files_properties(${rc} PROPERTIES
    OBJECT_DEPENDS "${icon_ico};${picture_bmp};${_glyphwright_rc_manifest}")
  target_sources(${target} PRIVATE ${rc})
  add_dependencies(${target} glyphwright_artwork)
endfunction()
