# glyphwright_add_artwork(gen_dir)
# The artwork is kept as text maps; the build draws them into BMPs and makes the program's
# icon from them with the program's own converter: the 32 x 32 image first, then one image
# of each other size Windows asks for, all in 16 colours. Defines the target glyphwright_artwork
# and the global properties GLYPHWRIGHT_ICON_ICO and GLYPHWRIGHT_ABOUT_PICTURE_BMP.
function(glyphwright_add_artwork gen_dir)
  set(art_dir ${PROJECT_SOURCE_DIR}/artwork)
  set(icon_source_bmp ${gen_dir}/program_icon.bmp)
  set(icon_ico ${gen_dir}/glyphwright.ico)
  set(picture_bmp ${gen_dir}/about_picture.bmp)
  # The colour the icon's map uses for its transparent cells.
  set(icon_transparent_color FF00FF)

  set(pixmap_to_bmp pixmap_to_bmp)
  set(convert glyphwright-convert)
  if(CMAKE_CROSSCOMPILING)
    # The cross-built tools run under Wine, in a prefix of their own: the tests' prefix is
    # made by the test run for the architecture it tests, and must not be made here first.
    set(wine env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix-tools WINEDEBUG=-all
             WINEDLLOVERRIDES=mscoree,mshtml= wine)
    set(pixmap_to_bmp ${wine} $<TARGET_FILE:pixmap_to_bmp>)
    set(convert ${wine} $<TARGET_FILE:glyphwright-convert>)
  endif()

  # 20 and 40 are what Windows asks for at 125 % scaling, 24 and 48 at 150 %.
  set(icon_sizes 16 20 24 40 48 64 256)
  set(draw_sizes)
  set(add_sizes)
  set(size_maps)
  set(size_bmps)
  foreach(size IN LISTS icon_sizes)
    set(map ${art_dir}/program_icon_${size}.txt)
    set(bmp ${gen_dir}/program_icon_${size}.bmp)
    list(APPEND draw_sizes COMMAND ${pixmap_to_bmp} ${map} ${bmp})
    list(APPEND add_sizes --add ${bmp} --color ${icon_transparent_color})
    list(APPEND size_maps ${map})
    list(APPEND size_bmps ${bmp})
  endforeach()

  file(MAKE_DIRECTORY ${gen_dir})
  # One rule for all of them, run in turn: under Wine, two first starts at once could race
  # to make the prefix.
  add_custom_command(OUTPUT ${icon_source_bmp} ${size_bmps} ${icon_ico} ${picture_bmp}
    COMMAND ${pixmap_to_bmp} ${art_dir}/program_icon.txt ${icon_source_bmp}
    ${draw_sizes}
    # The writer leaves its temporary copy in the current directory while it works.
    COMMAND ${convert} ${icon_source_bmp} ${icon_ico} --color ${icon_transparent_color}
            ${add_sizes}
    COMMAND ${pixmap_to_bmp} ${art_dir}/about_picture.txt ${picture_bmp}
    DEPENDS pixmap_to_bmp glyphwright-convert ${art_dir}/program_icon.txt ${size_maps}
            ${art_dir}/about_picture.txt
    WORKING_DIRECTORY ${gen_dir}
    COMMENT "Drawing the artwork and making the program icon with glyphwright-convert")
  add_custom_target(glyphwright_artwork DEPENDS ${icon_ico} ${picture_bmp})
  set_property(GLOBAL PROPERTY GLYPHWRIGHT_ICON_ICO ${icon_ico})
  set_property(GLOBAL PROPERTY GLYPHWRIGHT_ABOUT_PICTURE_BMP ${picture_bmp})
endfunction()
