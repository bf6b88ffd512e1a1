// Renders an icon through its mask into a PNG, for the desktop's icon theme, which does
// not take .ico files.
//
// usage: icon_to_png ICON.ico OUT.png

#include <QImage>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "format/icon_codec.h"
#include "ui/qt/qt_picture.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: icon_to_png ICON.ico OUT.png\n", stderr);
    return 2;
  }
  try {
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
    const gw::Picture icon = gw::DecodeIco(file);
    const QImage image = gw::qt::ToQImage(icon);
    if (image.isNull()) {
      std::fprintf(stderr, "icon_to_png: %s: no image to render\n", argv[1]);
      return 1;
    }
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
      std::fprintf(stderr, "icon_to_png: %s: cannot write\n", argv[2]);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "icon_to_png: %s: %s\n", argv[1], e.what());
    return 1;
  }
  return 0;
}
