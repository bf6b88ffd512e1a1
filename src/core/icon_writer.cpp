#include <optional>
#include <string>
#include <vector>

#include "core/icon_core.h"
#include "core/icon_document.h"
#include "core/icon_repair.h"
#include "core/program_target.h"
#include "format/bmp_codec.h"
#include "platform/file_batch.h"
#include "platform/file_replace.h"
#include "platform/paths.h"
#include "platform/placed_file.h"
#include "platform/temp_copy.h"

namespace gw {

std::optional<BlackEntry> IconCore::EntryForTransparentCells() const {
  if (!HasEditedImage()) return std::nullopt;
  return ChooseBlack(document_.images[edited_]);
}

std::vector<std::string> IconCore::RepairKeptImages(bool asCursor) {
  return gw::RepairKeptImages(document_, asCursor);
}

void IconCore::DoSaveIcon(const std::string& path, std::optional<bool> asCursor,
                          const FileFraming& framing, FileBatch* batch) {
  // The icon's folder first, before any other step: each copy is made there and the icon put
  // in place relative to it, so a folder of the path swapped meanwhile changes nothing.
  PlacedFile target = PlaceHeld(path, true);
  RefuseProgramTarget(target);
  const bool cursor = asCursor.value_or(ExtensionOf(path) == "cur" || document_.cursor);
  // Each image a save encodes goes through its temporary copy; the icon is made from the
  // source and the marks alone, so it never depends on whether the view was rebuilt since
  // the last edit.
  const DibSink throughCopy = [&](const DibImage& dib, const DocumentImage& image) {
    // Written whole by the DIB writer: no zero fill first.
    ScratchBytes bytes(DibSize(dib));
    WriteDib(dib, bytes);
    return MakeTempCopy(std::move(bytes), target,
                        image.source.empty() ? sourceFileName_ : image.source);
  };
  EncodeReport report;
  std::vector<std::uint8_t> file = EncodeIconDocument(document_, cursor, throughCopy, &report);
  if (framing) file = framing(std::move(file));
  std::string late;
  if (batch)
    batch->Add(std::move(target), file);
  else
    late = ReplaceFileWith(target, file);
  lastSaveBlackEntry_ = HasEditedImage() ? report.blacks[edited_] : std::nullopt;
  lastSaveReport_ = std::move(report);
  lastSaveLate_ = std::move(late);
}

}  // namespace gw
