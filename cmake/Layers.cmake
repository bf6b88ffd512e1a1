# glyphwright_expose_headers(target path [FILES_ONLY])
# Makes the headers of src/<path> (for example "core" or "ui/qt") includable as
# "<path>/name.h" by the target and by whatever links it, and nothing else of src/: an
# include from a lower layer into a higher one then fails to build. FILES_ONLY exposes the
# folder's own headers but not its subfolders, for a layer whose folder holds the higher
# layers' folders too.
function(glyphwright_expose_headers target path)
  cmake_parse_arguments(PARSE_ARGV 2 arg "FILES_ONLY" "" "")
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${path} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(arg_FILES_ONLY)
    file(REMOVE_RECURSE ${root}/${path})
    file(MAKE_DIRECTORY ${root}/${path})
    file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${path}/*.h)
    foreach(header IN LISTS headers)
      get_filename_component(name ${header} NAME)
      file(CREATE_LINK ${header} ${root}/${path}/${name} SYMBOLIC)
    endforeach()
  else()
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${path} ${root}/${path} SYMBOLIC)
  endif()
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
