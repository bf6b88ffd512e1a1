/*
 * Tells kinds of file apart and takes one whole icon or cursor file out of a program, a resource
 * file or an animated cursor. The constructor reads the file, settles its kind, picks a frame or a
 * group and leaves the result in icon_, which IsCursor then reads. TakeGroup swaps in another
 * group by walking the kept bytes again, and WithFrame writes an animated cursor back with the
 * chosen frame replaced.
 */
#include "core/icon_container.h"

#include "core/icon_document.h"
#include "format/icon_file.h"
#include "format/pe_resources.h"
#include "format/res_file.h"
#include "platform/errors.h"
#include "platform/paths.h"

namespace gw {

namespace {
// The comparison is exact: the extension must come without its dot and in lower case.
bool IsProgramExtension(const std::string& ext) {
  return ext == "exe" || ext == "dll" || ext == "cpl" || ext == "ocx" || ext == "scr";
}
}  // namespace

bool IsProgramPath(const std::string& path) {
  return IsProgramExtension(ExtensionOf(path));
}
bool IsAniPath(const std::string& path) {
  return ExtensionOf(path) == "ani";
}
bool IsResPath(const std::string& path) {
  return ExtensionOf(path) == "res";
}
bool IsContainerTarget(const std::string& path) {
  return IsResPath(path) || IsAniPath(path);
}
bool IsContainerSource(const std::string& path) {
  return IsContainer(SourceKindOf(path));
}

// Goes by the name alone and opens nothing. An unknown or missing extension counts as a picture;
// the constructor later corrects a program or resource file by its bytes.
SourceKind SourceKindOf(const std::string& path) {
  const std::string ext = ExtensionOf(path);
  if (ext == "ico") return SourceKind::Icon;
  if (ext == "cur") return SourceKind::Cursor;
  if (ext == "png") return SourceKind::Png;
  if (ext == "ani") return SourceKind::AnimatedCursor;
  if (ext == "res") return SourceKind::ResourceFile;
  if (IsProgramExtension(ext)) return SourceKind::Program;
  return SourceKind::Picture;
}

// Content outranks the name: a program named "x.res" is read as a program, and a resource file
// named "x.dll" as a resource file. The name decides only when the bytes are neither.
std::vector<Resource> ResourcesOf(const std::string& path, Bytes bytes) {
  return IsResFile(bytes) || (IsResPath(path) && !IsPeFile(bytes)) ? ReadResFile(bytes)
                                                                   : ReadPeResources(bytes);
}

ContainerSource::ContainerSource(const std::string& path, const std::optional<std::string>& group,
                                 std::optional<std::size_t> frame, bool cursorWanted,
                                 std::optional<std::uint16_t> language)
    : ContainerSource(path, SourceKindOf(path), group, frame, cursorWanted, language) {}

// On return icon_ holds a complete file; a frame or group that is not there raises GlyphError. An
// animated cursor uses only frame, the other kinds only group, cursorWanted and language.
ContainerSource::ContainerSource(const std::string& path, SourceKind kind,
                                 const std::optional<std::string>& group,
                                 std::optional<std::size_t> frame, bool cursorWanted,
                                 std::optional<std::uint16_t> language, HeldFolders* held)
    : kind_(kind), bytes_(ReadSourceFile(path, held)) {
  if (kind_ == SourceKind::AnimatedCursor) {
    // What is read points into bytes_, so bytes_ must stay unchanged for as long as ani_ is used.
    ani_ = ReadAniFile(bytes_);
    frame_ = frame.value_or(0);
    // Frames count from 0: of three, 2 is the last and 3 is refused.
    if (frame_ >= ani_->frames.size())
      throw GlyphError("The animated cursor has no frame " + std::to_string(frame_) + " (it has " +
                       std::to_string(ani_->frames.size()) + ")");
    const Bytes taken = ani_->frames[frame_];
    icon_.assign(taken.begin(), taken.end());
    return;
  }
  // A resource file by its bytes, or by its name when they are no program's either.
  kind_ = IsResFile(bytes_) || (kind_ == SourceKind::ResourceFile && !IsPeFile(bytes_))
              ? SourceKind::ResourceFile
              : SourceKind::Program;
  const std::vector<Resource> resources = Resources();
  std::vector<IconGroup> groups = ListIconGroups(resources);
  if (language)
    std::erase_if(groups, [&](const IconGroup& g) { return g.group->language != *language; });
  // Kept so that TakeGroup filters the same way; its index then matches the position in groups_.
  language_ = language;
  for (const IconGroup& g : groups) groups_.push_back({g.group->name, g.cursor, g.group->language});
  std::optional<ResourceName> name;
  if (group) name = ResourceName::Parse(*group);
  const IconGroup* found = FindIconGroup(groups, name, cursorWanted);
  if (!found) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string in;
    if (language) {
      in = " in language 0x";
      // Four digits, highest first: 0x0409 gives 0, 4, 0, 9.
      for (int shift = 12; shift >= 0; shift -= 4) in.push_back(kHex[(*language >> shift) & 0xF]);
    }
    throw GlyphError(name ? "The file has no icon or cursor group " + name->Display() + in
                          : "The file has no icon group" + in);
  }
  icon_ = AssembleIconFile(*found);
}

// index is a position in groups_; one past the end throws std::out_of_range and leaves icon_ as it
// was. Not for an animated cursor, whose bytes hold no resources.
void ContainerSource::TakeGroup(std::size_t index) {
  // The resources are walked again, as they are not kept: walking is cheap, copying is not.
  // The groups point into the resources, which must outlive them.
  const std::vector<Resource> resources = Resources();
  std::vector<IconGroup> groups = ListIconGroups(resources);
  if (language_)
    std::erase_if(groups, [&](const IconGroup& g) { return g.group->language != *language_; });
  icon_ = AssembleIconFile(groups.at(index));
}

// Relies on the kind_ the constructor settled from the bytes, so it must not be called before
// that.
std::vector<Resource> ContainerSource::Resources() const {
  return kind_ == SourceKind::ResourceFile ? ReadResFile(bytes_) : ReadPeResources(bytes_);
}

// Asks the file now in icon_, so the answer can change after TakeGroup.
bool ContainerSource::IsCursor() const {
  return ReadIconDirectory(icon_).IsCursor();
}

// Needs an animated cursor: ani_ is empty for the other kinds. The object itself keeps its old
// frame.
std::vector<std::uint8_t> ContainerSource::WithFrame(Bytes newFrame) const {
  return RewriteAniFile(*ani_, frame_, newFrame);
}

const std::vector<std::string>& ContainerSource::Repairs() const {
  // Static, because the function returns a reference that must outlive the call.
  static const std::vector<std::string> kNone;
  return ani_ ? ani_->repairs : kNone;
}

}  // namespace gw
