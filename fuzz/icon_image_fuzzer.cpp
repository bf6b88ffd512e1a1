// One image of an icon as the icon reader takes it, a DIB or a PNG: the one DIB reader
// measures it and the PNG path walks its chunks. Every input is judged without a crash, a
// leak or an allocation the input cannot back; what the reader measures lies inside the
// bytes; an image it takes decodes; and what the one DIB writer makes of the decoded
// picture and mask reads back as the same image.

#include <cstdint>
#include <string>
#include <vector>

#include "format/bmp_codec.h"
#include "format/icon_file.h"
#include "format/png_check.h"
#include "promise.h"

namespace {

constexpr char kFuzzTarget[] = "icon image";

void Png(gw::Bytes image) {
  const std::size_t length = gw::PngLength(image);
  Require(length <= image.size());
  const std::vector<gw::ImageFault> faults =
      gw::CheckPngData(length == 0 ? image : image.first(length));
  for (const gw::ImageFault& f : faults) Require(!f.rule.empty());
  try {
    const gw::PngHeader h = gw::CheckPng(image);
    Require(h.width >= 1 && h.height >= 1 && h.width <= gw::ico::kMaxSide &&
            h.height <= gw::ico::kMaxSide && h.bitCount >= 1 && h.bitCount <= 64);
  } catch (const gw::IconFileError& e) {
    Require(!e.Rule().empty());
  }
}

void Dib(gw::Bytes image) {
  for (const bool iconImage : {false, true}) {
    const gw::DibGeometry g = gw::ReadDibGeometry(image, iconImage);
    if (g.fault != gw::DibFault::None) {
      // An icon's image refused with its header there says which rule it breaks.
      if (iconImage && image.size() >= gw::bmp::kInfoHeaderSize) Require(!g.rule.empty());
      continue;
    }
    Require(g.width >= 1 && g.height >= 1);
    Require(gw::Fits(image, g.tableOffset, std::uint64_t{g.tableEntries} * g.entrySize));
    Require(g.rowBytes % 4 == 0 && g.tightRowBytes <= g.rowBytes &&
            g.tightMaskRowBytes <= g.maskRowBytes);
    if (!iconImage) continue;
    Require(g.length <= image.size() && g.pixelsAt + g.XorBytes() == g.maskAt);
    Require(!(g.wholeMask && g.tightMask));
  }
  std::vector<std::uint8_t> mask;
  gw::Picture picture;
  try {
    picture = gw::DecodeIconDib(image, mask);
  } catch (const gw::GlyphError&) {
    // Refused, as the geometry said: its fault is the decoder's message.
    Require(gw::ReadDibGeometry(image, true).fault != gw::DibFault::None);
    return;
  }
  Require(mask.size() ==
          static_cast<std::size_t>(picture.Width()) * static_cast<std::size_t>(picture.Height()));
  // The writer writes palette images of an icon's sizes as icons' images.
  if (!picture.HasColorTable() || picture.Width() > gw::ico::kMaxSide ||
      picture.Height() > gw::ico::kMaxSide)
    return;
  gw::DibImage dib{picture, true, std::nullopt, {}};
  const std::size_t width = static_cast<std::size_t>(picture.Width());
  dib.andMask = [&](std::span<std::uint8_t> out) {
    const std::size_t stride = out.size() / static_cast<std::size_t>(picture.Height());
    for (std::size_t y = 0; y < static_cast<std::size_t>(picture.Height()); ++y)
      for (std::size_t x = 0; x < width; ++x)
        if (mask[y * width + x])
          out[(static_cast<std::size_t>(picture.Height()) - 1 - y) * stride + x / 8] |=
              static_cast<std::uint8_t>(0x80u >> (x % 8));
  };
  std::vector<std::uint8_t> written(gw::DibSize(dib));
  gw::WriteDib(dib, written);
  const gw::DibGeometry back = gw::ReadDibGeometry(written, true);
  Require(back.fault == gw::DibFault::None && back.plainHeader && back.fullTable &&
          back.wholeMask && back.length == written.size());
  std::vector<std::uint8_t> maskAgain;
  const gw::Picture again = gw::DecodeIconDib(written, maskAgain);
  Require(maskAgain == mask && again.Width() == picture.Width() &&
          again.Height() == picture.Height() && again.BitDepth() == picture.BitDepth());
  for (std::size_t i = 0; i < picture.ColorTable().size(); ++i)
    Require(again.ColorTable().at(i) == picture.ColorTable()[i]);
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x)
      Require(again.RawPixel(x, y) == picture.RawPixel(x, y));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const gw::Bytes image(data, size);
  try {
    const gw::ImageHeader h = gw::ReadImageHeader(image);
    Require(h.isPng == gw::IsPng(image));
  } catch (const gw::IconFileError& e) {
    Require(!e.Rule().empty());
  }
  if (gw::IsPng(image))
    Png(image);
  else
    Dib(image);
  return 0;
}
