/* What Windows itself makes of our icons: built with mingw-w64 by the containers' tests and
   run under Wine. Prints one line a check, which the test compares with what the files
   hold.

   icon_probe module MODULE icon|cursor GROUP WxH...
     Loads group GROUP (a number, or a name) of MODULE at each size with LoadImage and
     prints "WxH: mask MWxMH hotspot X,Y bits HEX", the mask as GetIconInfo gives it, rows
     top first, each padded to 4 bytes; then "LoadIcon ok" or "LoadCursor ok".
   icon_probe ani FILE.ani FRAME.cur...
     Draws step i of the animated cursor and frame i's own cursor with DrawIconEx on white
     and prints "step I: same" or "step I: differs". */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

static LPCWSTR Name(const char* given, wchar_t* buffer, size_t size) {
  char* end = NULL;
  const unsigned long id = strtoul(given, &end, 10);
  if (*given && end && *end == 0 && id <= 0xFFFF) return MAKEINTRESOURCEW(id);
  MultiByteToWideChar(CP_UTF8, 0, given, -1, buffer, (int)size);
  return buffer;
}

static int Module(int argc, char** argv) {
  HMODULE module = LoadLibraryExA(argv[2], NULL, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) {
    printf("LoadLibraryEx failed %lu\n", GetLastError());
    return 1;
  }
  const int cursor = strcmp(argv[3], "cursor") == 0;
  wchar_t buffer[256];
  LPCWSTR name = Name(argv[4], buffer, 256);
  for (int i = 5; i < argc; ++i) {
    int w = 0, h = 0;
    if (sscanf(argv[i], "%dx%d", &w, &h) != 2) return 2;
    HANDLE image = LoadImageW(module, name, cursor ? IMAGE_CURSOR : IMAGE_ICON, w, h, 0);
    if (!image) {
      printf("%dx%d: LoadImage failed %lu\n", w, h, GetLastError());
      continue;
    }
    ICONINFO info;
    BITMAP mask;
    if (!GetIconInfo((HICON)image, &info) || !GetObjectW(info.hbmMask, sizeof mask, &mask)) {
      printf("%dx%d: GetIconInfo failed\n", w, h);
      continue;
    }
    const int stride = ((mask.bmWidth + 31) / 32) * 4;
    unsigned char* bits = calloc((size_t)stride * mask.bmHeight, 1);
    struct {
      BITMAPINFOHEADER header;
      RGBQUAD colors[2];
    } bi = {{sizeof(BITMAPINFOHEADER), mask.bmWidth, -mask.bmHeight, 1, 1, BI_RGB, 0, 0, 0, 0, 0},
            {{0, 0, 0, 0}, {255, 255, 255, 0}}};
    HDC dc = CreateCompatibleDC(NULL);
    GetDIBits(dc, info.hbmMask, 0, (UINT)mask.bmHeight, bits, (BITMAPINFO*)&bi, DIB_RGB_COLORS);
    DeleteDC(dc);
    printf("%dx%d: mask %ldx%ld hotspot %lu,%lu bits ", w, h, mask.bmWidth, mask.bmHeight,
           info.xHotspot, info.yHotspot);
    /* A colour image's mask is its AND mask alone; a monochrome one's is AND over XOR. */
    const int rows = info.hbmColor ? mask.bmHeight : mask.bmHeight / 2;
    for (int k = 0; k < stride * rows; ++k) printf("%02x", bits[k]);
    printf("\n");
    free(bits);
  }
  if (cursor ? LoadCursorW(module, name) != NULL : LoadIconW(module, name) != NULL)
    printf("%s ok\n", cursor ? "LoadCursor" : "LoadIcon");
  return 0;
}

/* Draws icon's step onto white and returns the pixels. */
static unsigned* Draw(HICON icon, UINT step, int w, int h) {
  BITMAPINFO bi;
  memset(&bi, 0, sizeof bi);
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* pixels = NULL;
  HDC dc = CreateCompatibleDC(NULL);
  HBITMAP bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &pixels, NULL, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  memset(pixels, 0xFF, (size_t)w * h * 4);
  const BOOL drawn = DrawIconEx(dc, 0, 0, icon, w, h, step, NULL, DI_NORMAL);
  GdiFlush();
  unsigned* copy = NULL;
  if (drawn) {
    copy = malloc((size_t)w * h * 4);
    memcpy(copy, pixels, (size_t)w * h * 4);
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return copy;
}

static int Ani(int argc, char** argv) {
  HICON ani =
      (HICON)LoadImageA(NULL, argv[2], IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE);
  if (!ani) {
    printf("LoadImage of the .ani failed %lu\n", GetLastError());
    return 1;
  }
  const int w = GetSystemMetrics(SM_CXCURSOR), h = GetSystemMetrics(SM_CYCURSOR);
  for (int i = 3; i < argc; ++i) {
    HICON frame =
        (HICON)LoadImageA(NULL, argv[i], IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE);
    unsigned* a = Draw(ani, (UINT)(i - 3), w, h);
    unsigned* b = frame ? Draw(frame, 0, w, h) : NULL;
    int differing = -1;
    if (a && b) {
      differing = 0;
      for (int k = 0; k < w * h; ++k) differing += a[k] != b[k];
    }
    if (differing < 0)
      printf("step %d: not drawn\n", i - 3);
    else if (differing == 0)
      printf("step %d: same\n", i - 3);
    else
      printf("step %d: differs in %d pixels\n", i - 3, differing);
    free(a);
    free(b);
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc >= 5 && strcmp(argv[1], "module") == 0) return Module(argc, argv);
  if (argc >= 4 && strcmp(argv[1], "ani") == 0) return Ani(argc, argv);
  fprintf(stderr, "usage: icon_probe module MODULE icon|cursor GROUP WxH... | ani FILE FRAME...\n");
  return 2;
}
