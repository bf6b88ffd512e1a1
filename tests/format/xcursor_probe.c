/* Reads an X cursor file through libXcursor, as X cursor themes are read, and prints what
 * it found: "images N", then a line an image of its nominal size, width, height, hotspot
 * and delay, and a line of its pixels in hex as libXcursor hands them over.
 * Exits 1 when libXcursor does not load the file. */

#include <X11/Xcursor/Xcursor.h>
#include <stdio.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: xcursor_probe FILE\n");
    return 2;
  }
  XcursorImages* images = XcursorFilenameLoadAllImages(argv[1]);
  if (!images) {
    printf("not loaded\n");
    return 1;
  }
  printf("images %d\n", images->nimage);
  for (int i = 0; i < images->nimage; ++i) {
    const XcursorImage* image = images->images[i];
    printf("size %u width %u height %u hotspot %u,%u delay %u\n", image->size, image->width,
           image->height, image->xhot, image->yhot, image->delay);
    const unsigned long n = (unsigned long)image->width * image->height;
    for (unsigned long p = 0; p < n; ++p) printf("%08x%s", image->pixels[p], p + 1 < n ? " " : "");
    printf("\n");
  }
  XcursorImagesDestroy(images);
  return 0;
}
