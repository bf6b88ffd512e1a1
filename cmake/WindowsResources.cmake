# glyphwright_add_windows_resources(target)
# Gives a Windows executable the program's icon "MAINICON" and its version resource.
# Elsewhere it does nothing: other systems take neither.

# Writes the resource script for the program's icon and version to path.
function(glyphwright_write_windows_resource path)
  get_property(icon_ico GLOBAL PROPERTY GLYPHWRIGHT_ICON_ICO)
  if(NOT icon_ico)
    message(FATAL_ERROR "the program icon is not defined yet")
  endif()
  # The resource compiler reads backslash escapes in strings; forward slashes need none.
  file(TO_CMAKE_PATH "${icon_ico}" GLYPHWRIGHT_RC_ICON)
  configure_file(${_glyphwright_rc_template} ${path} @ONLY)
endfunction()
set(_glyphwright_rc_template ${CMAKE_CURRENT_LIST_DIR}/../packaging/windows/glyphwright.rc.in)

function(glyphwright_add_windows_resources target)
  if(NOT WIN32)
    return()
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  glyphwright_write_windows_resource(${rc})
  get_property(icon_ico GLOBAL PROPERTY GLYPHWRIGHT_ICON_ICO)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${icon_ico})
  target_sources(${target} PRIVATE ${rc})
  add_dependencies(${target} glyphwright_artwork)
endfunction()
