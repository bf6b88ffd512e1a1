# glyphwright_expose_headers(target path)
# Makes the headers of src/<path> (for example "core" or "ui/main") includable as
# "<path>/name.h" by the target and by whatever links it, and nothing else of src/: an
# include from a lower layer into a higher one then fails to build.
function(glyphwright_expose_headers target path)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${path} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${path} ${root}/${path} SYMBOLIC)
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
