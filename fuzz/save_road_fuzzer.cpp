// The whole road on an accepted picture: load it as "Open BMP" does, apply edits taken
// from the input through the core, save the icon as "Save ICO" does into a scratch
// folder, and read the icon back with our own decoder.
//
// Input: one byte n, then n edits of 4 bytes (operation, a, b, c), then the source file:
// an icon when it starts with an icon directory's first four bytes, a BMP otherwise.
// Pictures the core rejects or cannot decode end the run quietly; an accepted picture
// must always save, leave nothing behind but the icon, and come back as exactly the
// picture and the marks that went in, both when shown and when reopened for editing,
// and the reopened icon must save back to its own bytes.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/black_entry.h"
#include "core/icon_core.h"
#include "core/icon_layout.h"
#include "core/icon_view.h"
#include "format/icon_codec.h"
#include "format/icon_file.h"
#include "platform/errors.h"
#include "promise.h"

namespace {

constexpr char kBmpSource[] = "source.bmp";
constexpr char kIcoSource[] = "source.ico";
constexpr char kIcon[] = "icon.ico";
constexpr char kIconAgain[] = "again.ico";
// idReserved 0 and idType 1, little-endian.
constexpr std::uint8_t kIconDirStart[4] = {0, 0, 1, 0};
constexpr std::size_t kEditSize = 4;
constexpr unsigned kMaxEdits = 16;

std::filesystem::path gScratch;

// A broken promise names its line, so that a finding says which one it broke.
constexpr char kFuzzTarget[] = "save road";

std::vector<std::uint8_t> ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  Require(static_cast<bool>(in));
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Cells and view points a little outside the picture too: those must change nothing.
int Coordinate(std::uint8_t v) {
  return static_cast<int>(v) - 8;
}

void ApplyEdit(gw::IconCore& w, const std::uint8_t* e) {
  const int a = Coordinate(e[1]), b = Coordinate(e[2]);
  const gw::TColor color = gw::RGB(e[1], e[2], e[3]);
  switch (e[0] % 8) {
    case 0:
      w.ToggleCell(a, b);
      break;
    case 1:
      w.MarkMatchingCells(a, b);
      break;
    case 2:
      w.MarkCellsOfColor(color);
      break;
    case 3:
      w.ApplyBackgroundColor(color);
      break;
    case 4: {  // a stroke across the enlarged view, in view pixels
      w.EnterPaintReady();
      w.Image2MouseDown(a, b);
      w.Image2MouseMove(a + e[3], b + e[3] / 2);
      w.Image2MouseMove(a + e[3] / 3, b + e[3]);
      w.Image2MouseUp(a + e[3] / 3, b + e[3]);
      break;
    }
    case 5:  // a colour pick in the view
      w.EnterSelectingColour();
      w.Image2MouseUp(a * 2, b * 2);
      break;
    case 6:
      w.Undo();
      break;
    case 7:
      w.Redo();
      break;
  }
}

// The icon writer keeps its temporary copy in the current directory, so each run works
// inside the scratch folder; libFuzzer reads and writes its corpus by the paths it was
// given, so the previous directory is back before the run returns.
class InScratch {
 public:
  InScratch() : previous_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    Require(previous_ >= 0 && ::chdir(gScratch.c_str()) == 0);
  }
  ~InScratch() {
    Require(::fchdir(previous_) == 0);
    ::close(previous_);
  }
  InScratch(const InScratch&) = delete;
  InScratch& operator=(const InScratch&) = delete;

 private:
  int previous_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "glyphwright-fuzz-XXXXXX").string();
  Require(::mkdtemp(pattern.data()) != nullptr);
  gScratch = pattern;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(gScratch, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const unsigned edits = data[0] % (kMaxEdits + 1);
  const std::size_t sourceAt = 1 + edits * kEditSize;
  if (size < sourceAt) return 0;
  const InScratch inScratch;
  const std::uint8_t* sourceBytes = data + sourceAt;
  const bool icoSource =
      size - sourceAt >= sizeof kIconDirStart &&
      std::equal(std::begin(kIconDirStart), std::end(kIconDirStart), sourceBytes);
  const char* const sourceName = icoSource ? kIcoSource : kBmpSource;
  // The folder outlives each run: the source of the other kind may be left from the last.
  std::filesystem::remove(icoSource ? kBmpSource : kIcoSource);
  {
    std::ofstream out(sourceName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(sourceBytes),
              static_cast<std::streamsize>(size - sourceAt));
    Require(static_cast<bool>(out));
  }

  gw::NullView view;
  gw::IconCore w(view);
  w.StartEditing();
  try {
    w.DoLoadBMP(sourceName);
  } catch (const gw::GlyphError&) {
    return 0;
  }
  if (!w.PictureValid()) return 0;
  // A reopened icon's cells that came marked keep their own entry while they stay marked.
  const gw::Mask cameMarked = w.SourceIsIcon() ? w.Mask() : gw::Mask{};
  for (unsigned i = 0; i < edits; ++i) ApplyEdit(w, data + 1 + i * kEditSize);

  // Every step undone gives back the marks the load gave, and as many redone the edits'
  // marks: no run has more edits than the history keeps. The mode stays throughout.
  const gw::Mask marks = w.Mask();
  const gw::EditMode mode = w.EditMode();
  unsigned undone = 0;
  for (; w.CanUndo(); ++undone) w.Undo();
  Require(undone <= edits && w.Mask() == cameMarked);
  for (unsigned i = 0; i < undone; ++i) {
    Require(w.CanRedo());
    w.Redo();
  }
  Require(w.Mask() == marks && w.EditMode() == mode);

  w.FinishSave(kIcon);  // any failure here escapes and is reported as a finding
  Require(w.EditMode() == gw::EditMode::IconSaved);
  Require(w.Mask() == marks);

  // Nothing but the source and the icon is left in the folder.
  for (const auto& entry : std::filesystem::directory_iterator(gScratch)) {
    const std::string name = entry.path().filename().string();
    Require(name == sourceName || name == kIcon);
  }

  // An icon of several images is saved whole: it opens again whole, on the same image, with
  // the same marks. The set's own promises are fuzz_icon_set's.
  if (w.ImageCount() > 1) {
    gw::NullView againView;
    gw::IconCore again(againView);
    again.StartEditing();
    again.DoLoadBMP(kIcon);
    Require(again.PictureValid() && again.ImageCount() == w.ImageCount() && again.Mask() == marks);
    return 0;
  }

  const gw::IconKind& v = gw::VariantFor(w.BitCount());
  const std::vector<std::uint8_t> icon = ReadAll(kIcon);
  // An icon whose marks no edit changed keeps its image as it came: the bytes from its
  // entry's offset, as many as it holds, though its entry claimed more or less (bytes outside
  // it go); any other save is the kind's own layout.
  const bool asItCame = [&] {
    if (!icoSource || !(marks == cameMarked) || icon.size() == v.fileSize) return false;
    const gw::Bytes source(sourceBytes, size - sourceAt), saved(icon.data(), icon.size());
    const gw::Bytes is = gw::ImageBytes(saved, gw::ReadIconDirectory(saved), 0);
    const std::size_t at = gw::ReadIconDirectory(source).entries.front().imageOffset;
    return at <= source.size() && is.size() <= source.size() - at &&
           std::equal(is.begin(), is.end(), source.begin() + static_cast<std::ptrdiff_t>(at));
  }();
  Require(icon.size() == v.fileSize || asItCame);
  const gw::Picture back = gw::DecodeIco(gw::Bytes(icon.data(), icon.size()));
  Require(back.GetKind() == gw::Picture::Kind::Icon);
  Require(back.Width() == v.size && back.Height() == v.size);

  // Every marked cell is transparent, every other one shows the source's own colour.
  const gw::Picture& source = w.Source();
  const std::vector<std::uint32_t> argb = back.RenderArgb();
  Require(argb.size() == static_cast<std::size_t>(v.size * v.size));
  for (int y = 0; y < v.size; ++y) {
    for (int x = 0; x < v.size; ++x) {
      const std::uint32_t shown = argb[static_cast<std::size_t>(y * v.size + x)];
      if (marks.IsMarked(x, y)) {
        Require(shown == 0);
      } else {
        const gw::TColor c = source.Pixel(x, y);
        Require(shown == (0xFF000000u | (std::uint32_t{gw::GetRValue(c)} << 16) |
                          (std::uint32_t{gw::GetGValue(c)} << 8) | gw::GetBValue(c)));
      }
    }
  }

  // Reopened for editing, the icon is the picture we saved with the same marks: the source's
  // own indices, but for cells marked by the edits, which hold the entry the save chose for
  // them; and it saves back to exactly its own bytes. The table is the source's but for an
  // entry no opaque cell used, freed as black.
  const std::optional<gw::BlackEntry> entry = w.EntryForTransparentCells();
  gw::IconCore again(view);
  again.StartEditing();
  again.DoLoadBMP(kIcon);
  Require(again.PictureValid() && again.BitCount() == w.BitCount() && again.Mask() == marks);
  const gw::Picture& reopened = again.Source();
  const std::vector<gw::TColor>& table = reopened.ColorTable();
  Require(table.size() == source.ColorTable().size());
  for (std::size_t i = 0; i < table.size(); ++i)
    Require(table[i] == source.ColorTable()[i] ||
            (entry && entry->kind == gw::BlackEntry::Kind::FreedEntry &&
             i == static_cast<std::size_t>(entry->index) && table[i] == gw::clBlack));
  for (int y = 0; y < v.size; ++y)
    for (int x = 0; x < v.size; ++x)
      if (marks.IsMarked(x, y) && !cameMarked.IsMarked(x, y))
        Require(entry && reopened.RawPixel(x, y) == static_cast<std::uint32_t>(entry->index));
      else
        Require(reopened.RawPixel(x, y) == source.RawPixel(x, y));
  again.FinishSave(kIconAgain);
  Require(ReadAll(kIconAgain) == icon);
  std::filesystem::remove(kIconAgain);
  return 0;
}
