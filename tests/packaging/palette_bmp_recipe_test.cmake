cmake_minimum_required(VERSION 3.25)
# The README's recipes for making a palette BMP from a true-colour picture with ImageMagick,
# run as written: CONVERT (glyphwright-convert) must accept each result, at the bit depth
# the recipe promises. WORK is a scratch folder.
find_program(magick NAMES convert-im6.q16 convert-im7.q16 magick)
if(NOT magick)
  message("SKIPPED: ImageMagick is not installed (Debian imagemagick)")
  return()
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${rc}): ${out}${err}")
  endif()
endfunction()

# A photograph's worth of colours, and a drawing of three.
run(${magick} -size 64x64 gradient:red-blue -swirl 180 -type TrueColor photo.png)
run(${magick} -size 64x64 xc:white -fill red -draw "circle 32,32 32,10" -fill blue
    -draw "rectangle 0,0 12,12" -type TrueColor drawing.png)

# name, bits per pixel, then the recipe's arguments between the input and the output.
set(recipes
  "photo16|04|photo.png|-resize|32x32!|-colors|16|-type|Palette"
  "photo256|08|photo.png|-resize|48x48!|-colors|256|-type|Palette"
  "drawing16|04|drawing.png|-resize|32x32!|-colors|16|-type|Palette"
  "drawing256|08|drawing.png|-resize|48x48!|-remap|netscape:")
foreach(recipe ${recipes})
  string(REPLACE "|" ";" parts "${recipe}")
  list(POP_FRONT parts name bits input)
  run(${magick} ${input} ${parts} BMP3:${name}.bmp)
  file(READ ${WORK}/${name}.bmp count OFFSET 28 LIMIT 1 HEX)  # biBitCount's low byte
  if(NOT count STREQUAL bits)
    message(FATAL_ERROR "${name}: ImageMagick wrote ${count} bits per pixel, not ${bits}")
  endif()
  run(${CONVERT} ${name}.bmp ${name}.ico --pick 0,0)
  message("${name}: accepted at ${bits} bits per pixel")
endforeach()
