#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/ani_file.h"
#include "format/icon_groups.h"
#include "platform/byte_order.h"

namespace gw {

class HeldFolders;

// The containers of icons Windows keeps them in: programs (.exe, .dll, .cpl, .ocx, .scr),
// resource files (.res) and animated cursors (.ani). Each holds whole icon or cursor files;
// the document opened from one is an icon document like any other.
bool IsProgramPath(const std::string& path);  // .exe .dll .cpl .ocx .scr
bool IsResPath(const std::string& path);
bool IsAniPath(const std::string& path);
bool IsContainerSource(const std::string& path);  // a program, a .res or an .ani
bool IsContainerTarget(const std::string& path);  // a .res or an .ani

// What a file opened is, decided once, from its name, when it is opened: a picture (.bmp,
// .wmf, .emf, and whatever the picture reader refuses), a PNG, an icon, a cursor, or one of
// the containers. A container named .res that turns out to be a program is told from its
// bytes, once read (ContainerSource::Kind).
enum class SourceKind { Picture, Png, Icon, Cursor, Program, ResourceFile, AnimatedCursor };
SourceKind SourceKindOf(const std::string& path);
// An icon or a cursor file, which opens whole.
inline bool IsIconFile(SourceKind kind) {
  return kind == SourceKind::Icon || kind == SourceKind::Cursor;
}
inline bool IsContainer(SourceKind kind) {
  return kind == SourceKind::Program || kind == SourceKind::ResourceFile ||
         kind == SourceKind::AnimatedCursor;
}

// The icon resources of a program or a resource file, by what the bytes are; a file named
// .res that is neither is worded as a resource file, anything else as a program.
std::vector<Resource> ResourcesOf(const std::string& path, Bytes bytes);

// A container read once, and the whole icon or cursor file taken from it.
class ContainerSource {
 public:
  // Reads path and takes its group (group, else the first icon group, or for a cursor
  // wanted the first cursor group, else the first group of the other kind; with language,
  // among that language's groups only) or, for an animated cursor, its frame (frame, else
  // 0). Raises GlyphError with the reason when there is none such.
  ContainerSource(const std::string& path, const std::optional<std::string>& group,
                  std::optional<std::size_t> frame, bool cursorWanted,
                  std::optional<std::uint16_t> language = std::nullopt);
  // The same, for a path whose kind is known already; with held, the file is placed in the
  // folders held there (a batch's).
  ContainerSource(const std::string& path, SourceKind kind, const std::optional<std::string>& group,
                  std::optional<std::size_t> frame, bool cursorWanted,
                  std::optional<std::uint16_t> language = std::nullopt,
                  HeldFolders* held = nullptr);
  // What is read points into the file's buffer: a copy would point into another's, while a
  // move takes the buffer along.
  ContainerSource(const ContainerSource&) = delete;
  ContainerSource& operator=(const ContainerSource&) = delete;
  ContainerSource(ContainerSource&&) = default;
  ContainerSource& operator=(ContainerSource&&) = default;

  const std::vector<std::uint8_t>& Icon() const { return icon_; }
  // A program's or resource file's groups, of the language given if one was: each whole
  // file is taken in turn with TakeGroup, the file read once.
  struct Group {
    ResourceName name;
    bool cursor = false;
    std::uint16_t language = 0;
  };
  const std::vector<Group>& Groups() const { return groups_; }
  // Takes Groups()[index] instead; raises its IconFileError when it cannot be put together.
  void TakeGroup(std::size_t index);
  bool IsCursor() const;
  // A program, a resource file or an animated cursor, as the bytes showed it. What is taken
  // out of a program or a resource file is never written back into it.
  SourceKind Kind() const { return kind_; }
  bool IsAni() const { return kind_ == SourceKind::AnimatedCursor; }
  bool IsProgram() const { return kind_ == SourceKind::Program; }
  // The animated cursor again with the frame taken replaced by newFrame: every other
  // chunk and frame byte for byte, with what the file got wrong put right.
  std::vector<std::uint8_t> WithFrame(Bytes newFrame) const;
  const std::vector<std::string>& Repairs() const;

 private:
  // The resources of a program or a resource file, as its kind says.
  std::vector<Resource> Resources() const;

  SourceKind kind_;
  std::vector<std::uint8_t> bytes_;
  std::optional<AniFile> ani_;
  std::size_t frame_ = 0;
  std::vector<std::uint8_t> icon_;
  std::vector<Group> groups_;
  std::optional<std::uint16_t> language_;
};

}  // namespace gw
