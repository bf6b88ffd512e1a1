// The icon core's operations on both kinds of picture, through the same core and view
// the converter drives. Every file operation runs in a scratch folder of its own.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>  // mkdtemp
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/edit_history.h"
#include "core/icon_check.h"
#include "core/icon_core.h"
#include "core/icon_document.h"
#include "core/icon_view.h"
#include "format/icon_file.h"
#include "platform/picture.h"
#include "sample_bmp.h"

namespace {

using gw::bench::Kind;

std::string SamplePath(Kind kind) {
  return kind == Kind::Icon16 ? "sample32.bmp" : "sample48.bmp";
}
// The sample saved as an icon of ours, with the cells of its top-left colour marked.
std::string SampleIconPath(Kind kind) {
  return kind == Kind::Icon16 ? "sample32.ico" : "sample48.ico";
}

// The core with a view that counts what it is told, as the converter drives it.
class BenchCore : public gw::RecordingView, public gw::IconCore {
 public:
  BenchCore() : IconCore(static_cast<gw::RecordingView&>(*this)) {}
};

// The sample loaded and accepted, as after "Open BMP".
void Load(benchmark::State& state, BenchCore& w, Kind kind) {
  w.StartEditing();
  w.DoLoadBMP(SamplePath(kind));
  if (!w.PictureValid()) state.SkipWithError("the sample picture was not accepted");
}

int CellCount(Kind kind) {
  const int size = gw::bench::Describe(kind).size;
  return size * size;
}

void MarkEveryCell(BenchCore& w) {
  for (int x = 0; x < w.Source().Width(); ++x)
    for (int y = 0; y < w.Source().Height(); ++y)
      if (!w.Mask().IsMarked(x, y)) w.ToggleCell(x, y);
}

// Opening the sample BMP, or reopening the sample icon to go on editing.
void BM_DoLoadBMP(benchmark::State& state, Kind kind, bool icon) {
  BenchCore w;
  w.StartEditing();
  const std::string path = icon ? SampleIconPath(kind) : SamplePath(kind);
  for (auto _ : state) {
    w.DoLoadBMP(path);
    benchmark::DoNotOptimize(w.PictureValid());
  }
  if (!w.PictureValid()) state.SkipWithError("the sample picture was not accepted");
  if (icon && !w.Mask().IsMarked(0, 0)) state.SkipWithError("the icon's marks did not come back");
}

void BM_RefreshImage(benchmark::State& state, Kind kind, bool fullMask) {
  BenchCore w;
  Load(state, w, kind);
  if (fullMask) MarkEveryCell(w);
  for (auto _ : state) {
    w.RefreshImage();
    benchmark::DoNotOptimize(w.WorkingCopy());
  }
  // A full mask must have reached the working copy, or the loop measured nothing.
  if (fullMask && w.WorkingCopy().Pixel(0, 0) != w.WorkingCopy().Pixel(1, 1))
    state.SkipWithError("the rebuild left the transparent cells as they were");
  state.SetItemsProcessed(state.iterations() * CellCount(kind));
}

// Marks every other cell, like a checkerboard, so that a walk through the cells in order
// alternates writing the background colour with writing the cells' own colours back: the
// hardest order for any memory of the last colour written.
void MarkCheckerboard(BenchCore& w) {
  for (int x = 0; x < w.Source().Width(); ++x)
    for (int y = 0; y < w.Source().Height(); ++y)
      if ((x + y) % 2) w.ToggleCell(x, y);
}

void BM_ToggleCell(benchmark::State& state, Kind kind) {
  BenchCore w;
  Load(state, w, kind);
  MarkCheckerboard(w);
  const int size = gw::bench::Describe(kind).size;
  int x = 0, y = 0;
  for (auto _ : state) {
    w.ToggleCell(x, y);
    if (++x == size) {
      x = 0;
      if (++y == size) y = 0;
    }
  }
  if (w.cellChanges == 0) state.SkipWithError("no toggle asked for a redraw");
  state.SetItemsProcessed(state.iterations());
}

void BM_MarkMatchingCells(benchmark::State& state, Kind kind) {
  BenchCore w;
  Load(state, w, kind);
  for (auto _ : state) {
    w.MarkMatchingCells(0, 0);
    benchmark::ClobberMemory();
  }
  if (!w.Mask().IsMarked(0, 0)) state.SkipWithError("the picked cell was not marked");
  state.SetItemsProcessed(state.iterations() * CellCount(kind));
}

// One pixel write, the colours cycling so that the one remembered colour never matches:
// either a colour of the table (found through the table's colour hash) or a colour between
// entries (a search of the whole table).
void BM_NearestColourWrite(benchmark::State& state, Kind kind, bool inTable) {
  BenchCore w;
  Load(state, w, kind);
  gw::Picture picture = w.WorkingCopy();
  std::vector<gw::TColor> colors;
  for (gw::TColor c : picture.ColorTable())
    colors.push_back(inTable ? c : (c ^ 0x030303));  // a step off in each channel
  std::size_t i = 0;
  for (auto _ : state) {
    picture.SetPixel(3, 3, colors[i]);
    if (++i == colors.size()) i = 0;
  }
  benchmark::DoNotOptimize(picture.RawPixel(3, 3));
  state.counters["entries"] = static_cast<double>(colors.size());
  state.SetItemsProcessed(state.iterations());
}

// Saving over the icon of the previous round, which the writer first makes durable, or
// saving a new file each round (the old one is removed outside the timing).
void BM_DoSaveIcon(benchmark::State& state, Kind kind, bool replacing) {
  BenchCore w;
  Load(state, w, kind);
  w.MarkMatchingCells(0, 0);
  w.RefreshImage();
  for (auto _ : state) {
    if (!replacing) {
      state.PauseTiming();
      std::filesystem::remove("out.ico");
      state.ResumeTiming();
    }
    w.DoSaveIcon("out.ico");
  }
  const std::uintmax_t size = std::filesystem::file_size("out.ico");
  if (size != (kind == Kind::Icon16 ? 766u : 3774u)) state.SkipWithError("wrong icon size");
}

// The middle of cell (cx, cy) in view pixels.
gw::IconCore::Cell CellMiddle(const BenchCore& w, int cx, int cy) {
  const int cells = w.Source().Width();
  const int view = w.ViewWidth();
  return {(2 * cx + 1) * view / (2 * cells), (2 * cy + 1) * view / (2 * cells)};
}

// The points of a stroke: the middle of each cell of a closed tour of 100 cells, along four
// rows there and back over columns 1 to 24 and up column 0 to the start, so that every
// move, the one from the last point to the first included, enters one new cell next to the
// last and toggles it alone (a move is a line; a jump would cross cells). On a checkerboard
// the toggles alternate. count points go round the tour.
constexpr int kStrokeMoves = 100;
std::vector<gw::IconCore::Cell> StrokePoints(const BenchCore& w, int count) {
  std::vector<std::pair<int, int>> tour{{0, 0}};
  for (int row = 0; row < 4; ++row)
    for (int i = 0; i < 24; ++i) tour.push_back({row % 2 == 0 ? 1 + i : 24 - i, row});
  for (int row = 3; row >= 1; --row) tour.push_back({0, row});
  std::vector<gw::IconCore::Cell> points;
  for (int i = 0; i < count; ++i) {
    const auto [cx, cy] = tour[static_cast<std::size_t>(i) % tour.size()];
    points.push_back(CellMiddle(w, cx, cy));
  }
  return points;
}

// The middle of every cell, row after row, there and back, so each move enters the next.
std::vector<gw::IconCore::Cell> EveryCellPoints(const BenchCore& w) {
  const int cells = w.Source().Width();
  std::vector<gw::IconCore::Cell> points;
  for (int cy = 0; cy < cells; ++cy)
    for (int i = 0; i < cells; ++i)
      points.push_back(CellMiddle(w, cy % 2 == 0 ? i : cells - 1 - i, cy));
  return points;
}

// The moves alone: the press happens before the timing, and the stroke is never released,
// so no rebuild falls inside the loop. The points wrap round, so the first move of each
// round enters a new cell too.
void BM_StrokeMove(benchmark::State& state, Kind kind) {
  BenchCore w;
  Load(state, w, kind);
  MarkCheckerboard(w);
  w.EnterPaintReady();
  const auto points = StrokePoints(w, kStrokeMoves);
  w.Image2MouseDown(points.back().x, points.back().y);
  const int rebuilds = w.rebuilds, redraws = w.cellChanges;
  for (auto _ : state)
    for (const auto& p : points) w.Image2MouseMove(p.x, p.y);
  const auto moves = static_cast<double>(state.iterations()) * kStrokeMoves;
  if (w.rebuilds != rebuilds) state.SkipWithError("a move rebuilt the working copy");
  state.counters["toggles/move"] = (w.cellChanges - redraws) / moves;
  state.SetItemsProcessed(static_cast<std::int64_t>(moves));
}

// A whole stroke as the window sees it: press, 100 moves, release and its rebuild.
void BM_Stroke(benchmark::State& state, Kind kind) {
  BenchCore w;
  Load(state, w, kind);
  MarkCheckerboard(w);
  w.RefreshImage();
  w.EnterPaintReady();
  const auto points = StrokePoints(w, kStrokeMoves + 1);
  for (auto _ : state) {
    w.Image2MouseDown(points[0].x, points[0].y);
    for (int i = 1; i <= kStrokeMoves; ++i) w.Image2MouseMove(points[i].x, points[i].y);
    w.Image2MouseUp(points.back().x, points.back().y);
  }
  if (w.EditMode() != gw::EditMode::PaintReady) state.SkipWithError("the stroke did not end");
  state.SetItemsProcessed(state.iterations());
}

// An undo and a redo of the largest step there is, a stroke over every cell of the picture,
// each followed by its rebuild of the working copy.
void BM_UndoRedo(benchmark::State& state, Kind kind) {
  BenchCore w;
  Load(state, w, kind);
  w.EnterPaintReady();
  const auto points = EveryCellPoints(w);
  w.Image2MouseDown(points[0].x, points[0].y);
  for (const auto& p : points) w.Image2MouseMove(p.x, p.y);
  w.Image2MouseUp(points.back().x, points.back().y);
  if (w.Mask().MarkedCount() != CellCount(kind)) state.SkipWithError("the stroke missed cells");
  for (auto _ : state) {
    w.Undo();
    w.Redo();
  }
  if (w.Mask().MarkedCount() != CellCount(kind) || !w.CanUndo())
    state.SkipWithError("the undo and redo did not come back to the same marks");
  state.SetItemsProcessed(state.iterations() * 2);
}

}  // namespace

// The case names keep their slashes unspaced: they become the benchmarks' names.
// clang-format off
BENCHMARK_CAPTURE(BM_DoLoadBMP, 32x32_16, Kind::Icon16, false);
BENCHMARK_CAPTURE(BM_DoLoadBMP, 48x48_256, Kind::Icon256, false);
BENCHMARK_CAPTURE(BM_DoLoadBMP, 32x32_16/icon, Kind::Icon16, true);
BENCHMARK_CAPTURE(BM_DoLoadBMP, 48x48_256/icon, Kind::Icon256, true);
BENCHMARK_CAPTURE(BM_RefreshImage, 32x32_16/empty_mask, Kind::Icon16, false);
BENCHMARK_CAPTURE(BM_RefreshImage, 48x48_256/empty_mask, Kind::Icon256, false);
BENCHMARK_CAPTURE(BM_RefreshImage, 32x32_16/full_mask, Kind::Icon16, true);
BENCHMARK_CAPTURE(BM_RefreshImage, 48x48_256/full_mask, Kind::Icon256, true);
BENCHMARK_CAPTURE(BM_ToggleCell, 32x32_16, Kind::Icon16);
BENCHMARK_CAPTURE(BM_ToggleCell, 48x48_256, Kind::Icon256);
BENCHMARK_CAPTURE(BM_MarkMatchingCells, 32x32_16, Kind::Icon16);
BENCHMARK_CAPTURE(BM_MarkMatchingCells, 48x48_256, Kind::Icon256);
BENCHMARK_CAPTURE(BM_NearestColourWrite, 32x32_16/table_colour, Kind::Icon16, true);
BENCHMARK_CAPTURE(BM_NearestColourWrite, 48x48_256/table_colour, Kind::Icon256, true);
BENCHMARK_CAPTURE(BM_NearestColourWrite, 32x32_16/off_table, Kind::Icon16, false);
BENCHMARK_CAPTURE(BM_NearestColourWrite, 48x48_256/off_table, Kind::Icon256, false);
BENCHMARK_CAPTURE(BM_DoSaveIcon, 32x32_16/new_file, Kind::Icon16, false);
BENCHMARK_CAPTURE(BM_DoSaveIcon, 48x48_256/new_file, Kind::Icon256, false);
BENCHMARK_CAPTURE(BM_DoSaveIcon, 32x32_16/replacing, Kind::Icon16, true);
BENCHMARK_CAPTURE(BM_DoSaveIcon, 48x48_256/replacing, Kind::Icon256, true);
BENCHMARK_CAPTURE(BM_StrokeMove, 32x32_16, Kind::Icon16);
BENCHMARK_CAPTURE(BM_StrokeMove, 48x48_256, Kind::Icon256);
BENCHMARK_CAPTURE(BM_Stroke, 32x32_16/100_moves, Kind::Icon16);
BENCHMARK_CAPTURE(BM_Stroke, 48x48_256/100_moves, Kind::Icon256);
BENCHMARK_CAPTURE(BM_UndoRedo, 32x32_16, Kind::Icon16);
BENCHMARK_CAPTURE(BM_UndoRedo, 48x48_256, Kind::Icon256);
// clang-format on

// The samples and every file the saves write live in a scratch folder that is the current
// directory for the run, since a save puts its temporary copy there.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::string scratch = (std::filesystem::temp_directory_path() / "gw-bench-XXXXXX").string();
  if (!::mkdtemp(scratch.data())) return 1;
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(scratch);
  gw::bench::WriteFile(SamplePath(Kind::Icon16), gw::bench::SampleBmp(Kind::Icon16));
  gw::bench::WriteFile(SamplePath(Kind::Icon256), gw::bench::SampleBmp(Kind::Icon256));
  for (Kind kind : {Kind::Icon16, Kind::Icon256}) {
    BenchCore w;
    w.StartEditing();
    w.DoLoadBMP(SamplePath(kind));
    w.MarkMatchingCells(0, 0);
    w.RefreshImage();
    w.DoSaveIcon(SampleIconPath(kind));
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::current_path(home);
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  return 0;
}

// Opening a run-length picture against opening the same picture uncompressed: the file
// read and decode that DoLoadBMP starts with (LoadPictureFromFile), and the decode alone
// (DecodeBmp) on bytes in memory. The run-length files are the two samples encoded as
// editors write them: encoded runs where an index repeats, absolute runs between, an end
// of line after each row and an end of bitmap. One block at the end of the file, so that
// it merges cleanly with changes to the rows above.
#include "core/picture_file.h"
#include "format/bmp_codec.h"
#include "platform/paths.h"

namespace {

std::vector<std::uint8_t> RunLengthSample(Kind kind) {
  const gw::bench::KindInfo k = gw::bench::Describe(kind);
  const bool rle4 = k.bitCount == 4;
  std::vector<std::uint8_t> f = gw::bench::SampleBmp(kind);
  f.resize(gw::U32(gw::Bytes(f), gw::bmp::kBfOffBits));  // headers and table only
  std::vector<std::uint8_t> stream, literal;
  auto flush = [&] {
    if (literal.size() >= 3) {  // absolute run, padded to 16 bits
      const std::size_t start = stream.size();
      stream.insert(stream.end(), {0, static_cast<std::uint8_t>(literal.size())});
      for (std::size_t i = 0; i < literal.size(); i += rle4 ? 2 : 1)
        stream.push_back(rle4 ? static_cast<std::uint8_t>(
                                    literal[i] << 4 | (i + 1 < literal.size() ? literal[i + 1] : 0))
                              : literal[i]);
      if ((stream.size() - start) % 2) stream.push_back(0);
    } else {
      for (std::uint8_t v : literal)
        stream.insert(stream.end(), {1, rle4 ? std::uint8_t(v << 4) : v});
    }
    literal.clear();
  };
  for (int y = k.size - 1; y >= 0; --y) {  // bottom row first
    auto index = [&](int x) {
      return static_cast<std::uint8_t>(gw::bench::SampleIndex(kind, x, y));
    };
    for (int x = 0; x < k.size;) {
      int n = 1;
      while (x + n < k.size && n < 255 && index(x + n) == index(x)) ++n;
      if (n < 3) {
        literal.push_back(index(x++));
        if (literal.size() == 254) flush();
        continue;
      }
      flush();
      stream.insert(stream.end(), {static_cast<std::uint8_t>(n),
                                   rle4 ? static_cast<std::uint8_t>(index(x) * 0x11) : index(x)});
      x += n;
    }
    flush();
    stream.insert(stream.end(), {0, static_cast<std::uint8_t>(y > 0 ? 0 : 1)});  // EOL, EOB
  }
  gw::PutU32(&f[gw::bmp::kFileHeaderSize + gw::bmp::kBiCompression],
             rle4 ? gw::bmp::kBiRle4 : gw::bmp::kBiRle8);
  gw::PutU32(&f[gw::bmp::kFileHeaderSize + gw::bmp::kBiSizeImage],
             static_cast<std::uint32_t>(stream.size()));
  f.insert(f.end(), stream.begin(), stream.end());
  gw::PutU32(&f[gw::bmp::kBfSize], static_cast<std::uint32_t>(f.size()));
  return f;
}

// The file of the sample, uncompressed or run-length encoded, once it is known to decode to
// the sample's indices.
std::vector<std::uint8_t> OpenSample(benchmark::State& state, Kind kind, bool runLength) {
  std::vector<std::uint8_t> f = runLength ? RunLengthSample(kind) : gw::bench::SampleBmp(kind);
  const gw::Picture p = gw::DecodeBmp(gw::Bytes(f));
  const int size = gw::bench::Describe(kind).size;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      if (p.RawPixel(x, y) != static_cast<std::uint32_t>(gw::bench::SampleIndex(kind, x, y)))
        state.SkipWithError("the file does not hold the sample");
  state.counters["file bytes"] = static_cast<double>(f.size());
  return f;
}

void BM_OpenBmpFile(benchmark::State& state, Kind kind, bool runLength) {
  const std::string path = runLength ? "open-rle.bmp" : "open-plain.bmp";
  gw::bench::WriteFile(path, OpenSample(state, kind, runLength));
  for (auto _ : state) {
    gw::Picture p = gw::LoadPictureFromFile(path);
    benchmark::DoNotOptimize(p);
  }
}

void BM_DecodeBmp(benchmark::State& state, Kind kind, bool runLength) {
  const std::vector<std::uint8_t> f = OpenSample(state, kind, runLength);
  for (auto _ : state) {
    gw::Picture p = gw::DecodeBmp(gw::Bytes(f));
    benchmark::DoNotOptimize(p);
  }
}

}  // namespace

// clang-format off
BENCHMARK_CAPTURE(BM_OpenBmpFile, 32x32_16/uncompressed, Kind::Icon16, false);
BENCHMARK_CAPTURE(BM_OpenBmpFile, 32x32_16/run_length, Kind::Icon16, true);
BENCHMARK_CAPTURE(BM_OpenBmpFile, 48x48_256/uncompressed, Kind::Icon256, false);
BENCHMARK_CAPTURE(BM_OpenBmpFile, 48x48_256/run_length, Kind::Icon256, true);
BENCHMARK_CAPTURE(BM_DecodeBmp, 32x32_16/uncompressed, Kind::Icon16, false);
BENCHMARK_CAPTURE(BM_DecodeBmp, 32x32_16/run_length, Kind::Icon16, true);
BENCHMARK_CAPTURE(BM_DecodeBmp, 48x48_256/uncompressed, Kind::Icon256, false);
BENCHMARK_CAPTURE(BM_DecodeBmp, 48x48_256/run_length, Kind::Icon256, true);
// clang-format on

// Icon files of many images: opening one decodes only the image that is edited, so a file
// of a 32 x 32 image and seven large ones opens for far less than one large image costs to
// decode.
namespace {

gw::DocumentImage BenchEntry(int size, int bitCount) {
  std::vector<gw::TColor> table(std::size_t{1} << bitCount);
  for (std::size_t i = 0; i < table.size(); ++i)
    table[i] = gw::RGB(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 7);
  gw::Picture p = gw::Picture::Bitmap(size, size, bitCount, table);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      p.SetRawPixel(x, y, static_cast<std::uint32_t>((x + 3 * y) % (1 << bitCount)));
  gw::DocumentImage e = gw::DocumentImage::FromPicture(std::move(p));
  for (int i = 0; i < size; ++i) e.marks.Toggle(i, i);
  return e;
}

std::vector<std::uint8_t> EncodeImages(std::vector<gw::DocumentImage> images) {
  const gw::IconDocument document(std::move(images));
  return gw::EncodeIconDocument(document, false);
}

const std::vector<std::uint8_t>& ManyImages() {
  static const std::vector<std::uint8_t> file = [] {
    std::vector<gw::DocumentImage> entries{BenchEntry(32, 4)};
    for (const auto& [size, bits] :
         {std::pair{256, 8}, {256, 4}, {256, 1}, {128, 8}, {128, 4}, {128, 1}, {64, 8}})
      entries.push_back(BenchEntry(size, bits));
    return EncodeImages(std::move(entries));
  }();
  return file;
}

}  // namespace

// Opening as the window does: the directory, every image kept in the bytes read, the
// edited one decoded. Named outside any namespace and never inlined, so that bench/compare
// finds its calls.
[[gnu::noinline]] gw::IconDocument BenchOpenDocument(
    const std::shared_ptr<const std::vector<std::uint8_t>>& file) {
  gw::IconDocument document = gw::ReadIconDocument(file);
  if (const auto target = document.EditTarget(false)) document.OpenForEditing(*target);
  return document;
}

// One edit of the first image of file, and the file written again.
[[gnu::noinline]] std::vector<std::uint8_t> BenchEditOneImage(
    const std::shared_ptr<const std::vector<std::uint8_t>>& file) {
  gw::IconDocument document = BenchOpenDocument(file);
  document.EditMarks(0).Toggle(3, 3);
  return gw::EncodeIconDocument(document, false);
}

namespace {

void BM_OpenIconSet(benchmark::State& state) {
  const std::vector<std::uint8_t>& file = ManyImages();
  // Held once, as the window holds the bytes it read.
  const auto held = std::make_shared<const std::vector<std::uint8_t>>(file);
  for (auto _ : state) {
    gw::IconDocument document = BenchOpenDocument(held);
    benchmark::DoNotOptimize(document);
  }
  state.counters["file bytes"] = static_cast<double>(file.size());
}

// A file of count images: one 32 x 32 image to edit, then copies of a 16 x 16 one, kept.
const std::vector<std::uint8_t>& ImagesOf(std::size_t count) {
  static std::vector<std::uint8_t> files[2];
  std::vector<std::uint8_t>& file = files[count == 64 ? 0 : 1];
  if (file.empty()) {
    std::vector<gw::DocumentImage> images{BenchEntry(32, 4)};
    const std::vector<std::uint8_t> small = EncodeImages({BenchEntry(16, 4)});
    gw::IconDocument one = gw::ReadIconDocument(small);
    while (images.size() < count) images.push_back(one.Images()[0]);
    file = EncodeImages(std::move(images));
  }
  return file;
}

// --info and an edit of one image: what they cost follows the number of images.
void BM_CheckImages(benchmark::State& state, std::size_t count) {
  const std::vector<std::uint8_t>& file = ImagesOf(count);
  for (auto _ : state) {
    gw::CheckReport report = gw::CheckIconFile(file);
    benchmark::DoNotOptimize(report);
  }
  state.counters["images"] = static_cast<double>(count);
}

void BM_EditOneImage(benchmark::State& state, std::size_t count) {
  const auto held = std::make_shared<const std::vector<std::uint8_t>>(ImagesOf(count));
  for (auto _ : state) {
    std::vector<std::uint8_t> saved = BenchEditOneImage(held);
    benchmark::DoNotOptimize(saved);
  }
  state.counters["images"] = static_cast<double>(count);
}

// The undo history of a hundred edits that each flip every cell of a 48 x 48 picture.
void BM_UndoHistoryOfWholeFlips(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    gw::EditHistory history;
    history.Clear(48, 48);
    gw::Mask marks(48, 48);
    for (std::size_t step = 0; step < gw::EditHistory::kMaxSteps; ++step) {
      const gw::Mask before = marks;
      for (int x = 0; x < 48; ++x)
        for (int y = 0; y < 48; ++y) marks.Toggle(x, y);
      history.Changed(before, marks);
      history.Close();
    }
    bytes = history.StepBytes();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["history bytes"] = static_cast<double>(bytes);
}

void BM_DecodeIconDib(benchmark::State& state) {
  const std::vector<std::uint8_t>& file = ManyImages();
  const gw::IconDirectory directory = gw::ReadIconDirectory(gw::Bytes(file));
  const gw::Bytes image = gw::ImageBytes(gw::Bytes(file), directory, 1);  // 256 x 256, 8 bits
  for (auto _ : state) {
    std::vector<std::uint8_t> mask;
    gw::Picture p = gw::DecodeIconDib(image, mask);
    benchmark::DoNotOptimize(p);
  }
}

}  // namespace

BENCHMARK(BM_OpenIconSet)->Name("BM_OpenIconSet/many");
BENCHMARK_CAPTURE(BM_CheckImages, 64, std::size_t{64});
BENCHMARK_CAPTURE(BM_CheckImages, 512, std::size_t{512});
BENCHMARK_CAPTURE(BM_EditOneImage, 64, std::size_t{64});
BENCHMARK_CAPTURE(BM_EditOneImage, 512, std::size_t{512});
BENCHMARK(BM_UndoHistoryOfWholeFlips)->Name("BM_UndoHistoryOfWholeFlips/48x48");
BENCHMARK(BM_DecodeIconDib)->Name("BM_DecodeIconDib/256x256_8");
