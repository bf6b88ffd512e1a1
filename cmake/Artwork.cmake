# glyphwright_add_artwork(gen_dir)
# The artwork is kept as text maps; the build draws them into BMPs and makes the program's
# icon from its BMP with the program's own writer. Defines the target glyphwright_artwork
# and the global properties GLYPHWRIGHT_ICON_ICO and GLYPHWRIGHT_ABOUT_PICTURE_BMP.
# In a cross build the tools are the cross-built ones, run through the toolchain's
# emulator (Wine): CMake puts the emulator in front of every command that names one of
# the project's executables.
function(glyphwright_add_artwork gen_dir)
  set(art_dir ${PROJECT_SOURCE_DIR}/artwork)
  set(icon_source_bmp ${gen_dir}/program_icon.bmp)
  set(icon_ico ${gen_dir}/glyphwright.ico)
  set(picture_bmp ${gen_dir}/about_picture.bmp)
  # The colour the icon's map uses for its transparent cells.
  set(icon_transparent_color FF00FF)

  file(MAKE_DIRECTORY ${gen_dir})
  add_custom_command(OUTPUT ${icon_source_bmp}
    COMMAND pixmap_to_bmp ${art_dir}/program_icon.txt ${icon_source_bmp}
    DEPENDS pixmap_to_bmp ${art_dir}/program_icon.txt
    COMMENT "Drawing the program icon's bitmap")
  # The writer leaves its temporary copy in the current directory while it works.
  add_custom_command(OUTPUT ${icon_ico}
    COMMAND glyphwright-convert ${icon_source_bmp} ${icon_ico} --color ${icon_transparent_color}
    DEPENDS glyphwright-convert ${icon_source_bmp}
    WORKING_DIRECTORY ${gen_dir}
    COMMENT "Making the program icon with glyphwright-convert")
  add_custom_command(OUTPUT ${picture_bmp}
    COMMAND pixmap_to_bmp ${art_dir}/about_picture.txt ${picture_bmp}
    DEPENDS pixmap_to_bmp ${art_dir}/about_picture.txt
    COMMENT "Drawing the About box's picture")
  add_custom_target(glyphwright_artwork DEPENDS ${icon_ico} ${picture_bmp})
  set_property(GLOBAL PROPERTY GLYPHWRIGHT_ICON_ICO ${icon_ico})
  set_property(GLOBAL PROPERTY GLYPHWRIGHT_ABOUT_PICTURE_BMP ${picture_bmp})
endfunction()
