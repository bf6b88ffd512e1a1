cmake_minimum_required(VERSION 3.25)
# Installs the project into PREFIX (STEP install) or checks one part of what was installed
# there with the tools a Linux desktop uses (the other STEPs). A missing tool skips its
# check and says so; CTest reads "SKIPPED:" as a skip.
# ID is the desktop id, the base name of all three files.
set(desktop ${PREFIX}/share/applications/${ID}.desktop)
set(metainfo ${PREFIX}/share/metainfo/${ID}.metainfo.xml)
set(png ${PREFIX}/share/icons/hicolor/32x32/apps/${ID}.png)

function(require_file path)
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endfunction()

function(run_tool)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message("${out}${err}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGV0} failed (${rc})")
  endif()
  set(tool_output "${out}${err}" PARENT_SCOPE)
endfunction()

if(STEP STREQUAL "install")
  file(REMOVE_RECURSE ${PREFIX})
  run_tool(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX})
  require_file(${PREFIX}/bin/glyphwright-convert)
  if(EXPECT_PROGRAM)
    require_file(${PREFIX}/bin/glyphwright)
  endif()
  foreach(path ${desktop} ${metainfo} ${png} ${PREFIX}/share/man/man1/glyphwright-convert.1)
    require_file(${path})
  endforeach()

elseif(STEP STREQUAL "desktop_entry")
  require_file(${desktop})
  file(STRINGS ${desktop} lines)
  # The window opens icons and cursors as well as bitmaps.
  foreach(wanted "Exec=glyphwright %f" "Icon=${ID}"
                 "MimeType=image/bmp;image/vnd.microsoft.icon;image/x-icon;image/x-win-bitmap;"
                 "Type=Application")
    list(FIND lines "${wanted}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${desktop} lacks the line '${wanted}'")
    endif()
  endforeach()
  list(FILTER lines INCLUDE REGEX "^Categories=")
  if(NOT lines MATCHES "(=|;)Graphics;")
    message(FATAL_ERROR "${desktop} is not in the Graphics category: ${lines}")
  endif()
  find_program(validator desktop-file-validate)
  if(NOT validator)
    message("SKIPPED: desktop-file-validate is not installed (Debian desktop-file-utils)")
    return()
  endif()
  run_tool(${validator} ${desktop})
  # It exits 0 on warnings; a clean entry prints nothing at all.
  if(NOT tool_output STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate complained")
  endif()

elseif(STEP STREQUAL "metainfo")
  require_file(${metainfo})
  file(READ ${metainfo} xml)
  foreach(wanted "<launchable type=\"desktop-id\">${ID}.desktop</launchable>"
                 "<mediatype>image/bmp</mediatype>"
                 "<mediatype>image/vnd.microsoft.icon</mediatype>"
                 "<mediatype>image/x-icon</mediatype>"
                 "<mediatype>image/x-win-bitmap</mediatype>"
                 "<project_license>GPL-3.0-or-later</project_license>")
    string(FIND "${xml}" "${wanted}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${metainfo} lacks ${wanted}")
    endif()
  endforeach()
  find_program(validator appstreamcli)
  if(NOT validator)
    message("SKIPPED: appstreamcli is not installed (Debian appstream)")
    return()
  endif()
  run_tool(${validator} validate --no-net ${metainfo})

elseif(STEP STREQUAL "icon")
  require_file(${png})
  # The PNG signature, then the IHDR chunk's width and height, 4 bytes each, big-endian.
  file(READ ${png} head LIMIT 24 HEX)
  string(SUBSTRING "${head}" 0 16 signature)
  string(SUBSTRING "${head}" 32 16 size)
  if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT size STREQUAL "0000002000000020")
    message(FATAL_ERROR "${png} is not a 32 x 32 PNG (${head})")
  endif()
endif()
