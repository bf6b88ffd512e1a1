# glyphwright_add_windows_resources(target)
# Gives a Windows executable the program's icon "MAINICON" and its version resource.
# Elsewhere it does nothing: other systems take neither.
function(glyphwright_add_windows_resources target)
  if(NOT WIN32)
    return()
  endif()
  get_property(icon_ico GLOBAL PROPERTY GLYPHWRIGHT_ICON_ICO)
  if(NOT icon_ico)
    message(FATAL_ERROR "glyphwright_add_windows_resources: the program icon is not defined yet")
  endif()
  # The resource compiler reads backslash escapes in strings; forward slashes need none.
  file(TO_CMAKE_PATH "${icon_ico}" GLYPHWRIGHT_RC_ICON)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../packaging/windows/glyphwright.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${icon_ico})
  target_sources(${target} PRIVATE ${rc})
  add_dependencies(${target} glyphwright_artwork)
endfunction()
