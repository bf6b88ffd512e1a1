#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gw {

// An open file or folder: a descriptor on POSIX, a HANDLE's value on Windows.
using FileHandle = std::intptr_t;
// No file; INVALID_HANDLE_VALUE has the same value.
inline constexpr FileHandle kNoFile = -1;
// Names relative to it are resolved from the current directory (AT_FDCWD on POSIX); a
// name may also be a whole path then.
inline constexpr FileHandle kCurrentFolder = -100;

// What the runtime learns of a file by its handle or its name.
struct FileInfo {
  enum class Kind { Regular, Folder, Link, Other };
  Kind kind = Kind::Other;
  std::uint64_t size = 0;
  std::uint64_t links = 1;  // how many names the file has
  // Which file it is: the same pair names the same file.
  std::uint64_t device = 0, id = 0;
  // POSIX only: the owner, the group and the permission bits with set-id and sticky.
  std::uint32_t owner = 0, group = 0, mode = 0;
  // Windows only: its FILE_ATTRIBUTE_* bits.
  std::uint32_t attributes = 0;
};

// How Open takes a name.
enum class OpenFor {
  // An existing file, read only, never through a link at the name (the caller follows
  // links itself). A FIFO or device is not waited on.
  Reading,
  // An existing file, to write it in place and read it back: never through a link at the
  // name, never waited on. A file the user may write but not read opens write-only.
  Writing,
  // A name nothing bears yet, not even a dangling link, for reading and writing; on POSIX
  // readable by its owner alone until it is given other rights.
  CreatingNew,
  // The same, for a work file that must go when it is closed: Windows erases it itself then
  // (and shares it with no one meanwhile); on POSIX the caller erases it.
  CreatingTemporary,
  // A folder, to name files relative to it. On POSIX the name is one name, and a link there
  // is not followed.
  Folder,
  // POSIX: the link at the name itself, to look at and read through the handle (O_PATH), so
  // that a name swapped after it was opened changes nothing. Unsupported on Windows.
  Link,
};

// The system calls the file runtime makes, behind one seam so that tests can make any of
// them fail, fall short or meet an attacker's step at the exact call. Names are UTF-8 and
// relative to a folder handle (or kCurrentFolder). Each call returns kNoFile, -1 or false
// on failure and leaves the system's reason for LastSystemError(). Calls one system lacks
// fail there with kNotSupported.
class FileApi {
 public:
  virtual ~FileApi() = default;

  virtual FileHandle Open(FileHandle folder, const std::string& name, OpenFor how);
  // Bytes read (0 at the end) or written, -1 on failure.
  virtual std::int64_t Read(FileHandle file, void* buf, std::size_t count);
  virtual std::int64_t Write(FileHandle file, const void* buf, std::size_t count);
  // To a byte position from the start of the file.
  virtual bool Seek(FileHandle file, std::uint64_t at);
  // The file ends at length.
  virtual bool Truncate(FileHandle file, std::uint64_t length);
  virtual bool Sync(FileHandle file);
  // Makes everything written to the file system that holds file durable, in one call
  // (POSIX syncfs; unsupported on Windows).
  virtual bool SyncFileSystem(FileHandle file);
  virtual bool Close(FileHandle file);
  virtual bool Inspect(FileHandle file, FileInfo* info);
  // What the name itself is, a link not followed.
  virtual bool InspectName(FileHandle folder, const std::string& name, FileInfo* info);
  virtual bool Remove(FileHandle folder, const std::string& name);
  // Moves a name to another in the same folder; replacing what is there only when asked to,
  // else failing with kExists when the name is taken.
  virtual bool Rename(FileHandle folder, const std::string& from, const std::string& to,
                      bool replaceExisting);

  // POSIX: links, files that have no name until complete, owners, modes and extended
  // attributes (access lists among them).
  // An empty name reads the link that folder is itself (opened OpenFor::Link).
  virtual bool ReadLink(FileHandle folder, const std::string& name, std::string* to);
  // A file in folder that has no name, readable by its owner alone (O_TMPFILE).
  virtual FileHandle CreateUnnamed(FileHandle folder);
  // Whether LinkUnnamed can give such a file a name in folder: false, with kNotSupported,
  // where /proc/self/fd is missing and the kernel lets no one but a privileged process link
  // the descriptor itself.
  virtual bool MayLinkUnnamed(FileHandle file, FileHandle folder);
  // Gives a file made by CreateUnnamed a name nothing bears yet: through /proc/self/fd, or
  // where that is missing, the descriptor itself (AT_EMPTY_PATH).
  virtual bool LinkUnnamed(FileHandle file, FileHandle folder, const std::string& name);
  virtual bool SetOwner(FileHandle file, std::uint32_t owner, std::uint32_t group);
  virtual bool SetMode(FileHandle file, std::uint32_t mode);
  // The names of the file's extended attributes.
  virtual bool ListAttributes(FileHandle file, std::vector<std::string>* names);
  virtual bool GetAttribute(FileHandle file, const std::string& name,
                            std::vector<std::uint8_t>* value);
  virtual bool SetAttribute(FileHandle file, const std::string& name,
                            const std::vector<std::uint8_t>& value);
  // The effective user, whose links and files a save follows and replaces.
  virtual std::uint32_t User();
  // Whether anyone but user and root may hold group: a member listed for it or a user whose
  // own group it is. A group the system cannot list is taken to have others. False on
  // Windows, which has no such groups.
  virtual bool GroupHasOthers(std::uint32_t group, std::uint32_t user);

  // Windows: ReplaceFileW and MoveFileExW on whole paths.
  virtual bool Replace(const std::string& replaced, const std::string& replacement,
                       const std::string& backup);
  virtual bool Move(const std::string& from, const std::string& to, bool replaceExisting);
  // The path an open file or folder has now, links followed (GetFinalPathNameByHandleW).
  virtual bool PathOf(FileHandle file, std::string* path);
};

// The system's own codes for the reasons a call fails (errno values on POSIX,
// GetLastError() values on Windows), so that a fake runtime can report them on either.
namespace syserr {
extern const int kAccessDenied;
extern const int kExists;       // the name is taken, by a file or a link
extern const int kInterrupted;  // a signal came first: the call is made again
extern const int kNotFound;
extern const int kDiskFull;
extern const int kTooManyOpenFiles;
extern const int kDeviceError;  // a failing device: "I/O error" with its number
extern const int kNotSupported;
extern const int kInvalidName;
extern const int kNameTooLong;  // longer than the folder takes
}  // namespace syserr

// errno, or GetLastError() on Windows.
int LastSystemError();
void SetLastSystemError(int code);

// The seam in force; the real system unless a test installs its own.
FileApi& Files();

// Installs api for the lifetime of the guard (tests only), then puts back the previous one.
class ScopedFileApi {
 public:
  explicit ScopedFileApi(FileApi& api);
  ~ScopedFileApi();
  ScopedFileApi(const ScopedFileApi&) = delete;
  ScopedFileApi& operator=(const ScopedFileApi&) = delete;

 private:
  FileApi* previous_;
};

}  // namespace gw
