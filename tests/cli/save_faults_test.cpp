// Faults while saving, end to end through glyphwright-convert: a full disk, folders the
// user cannot write, a read-only icon, taken temporary names, a source deleted between
// loading and saving. After each, the converter must give its exact message and exit
// status and leave every folder it touched as it found it: no temporary copy, no partial
// icon, and any file already at the icon path byte for byte the same.
//
// And what a save must keep while it replaces a file, with the user's own rights: only
// regular files are replaced, a file the user may not write is kept, one the user may write
// is saved even where the folder takes no new file, any name the folder takes saves, and a
// replaced file keeps its links, owner, group and mode, through a link at the path as well.

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/fanotify.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/sysctl_posix.h"
#include "support/temp_dir.h"

namespace gw {
namespace {

namespace fs = std::filesystem;
using File = std::vector<std::uint8_t>;

constexpr char kConverter[] = GLYPHWRIGHT_CONVERT_PATH;
const std::vector<std::string> kEdits = {"--toggle", "0,0", "--pick", "5,5"};

struct Outcome {
  int status = -1;  // exit status, or 128 + signal
  std::string out, err;
};

// Called with each fanotify event's file name before the blocked open is let through.
using OpenHook = std::function<void(const std::string& opened)>;

// Runs argv in cwd and collects what it prints. With a fanotify descriptor, every open the
// child makes in the watched folder waits until onOpen has run.
Outcome RunIn(const std::vector<std::string>& argv, const std::string& cwd, int fanotifyFd = -1,
              const OpenHook& onOpen = {}) {
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return {};
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return {};
  }
  if (pid == 0) {
    if (::chdir(cwd.c_str()) != 0) _exit(126);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    _exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  Outcome o;
  std::vector<pollfd> fds = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  if (fanotifyFd >= 0) fds.push_back({fanotifyFd, POLLIN, 0});
  // A save that waits on a FIFO would never end: it is killed, so the case fails rather than
  // holding up the suite. This bounds a hang; it measures no speed.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int open = 2;
  while (open > 0) {
    const int ready = ::poll(fds.data(), fds.size(), 1000);
    if (ready < 0 && errno != EINTR) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the converter did not end; killed";
      ::kill(pid, SIGKILL);
      deadline = std::chrono::steady_clock::time_point::max();
    }
    if (ready <= 0) continue;
    for (std::size_t i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? o.out : o.err).append(buf, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
    if (fds.size() > 2 && (fds[2].revents & POLLIN)) {
      alignas(fanotify_event_metadata) char buf[4096];
      const ssize_t n = ::read(fanotifyFd, buf, sizeof buf);
      auto* m = reinterpret_cast<fanotify_event_metadata*>(buf);
      for (ssize_t left = n; FAN_EVENT_OK(m, left); m = FAN_EVENT_NEXT(m, left)) {
        if (m->fd < 0) continue;
        const std::string opened =
            fs::read_symlink("/proc/self/fd/" + std::to_string(m->fd)).filename().string();
        if (onOpen) onOpen(opened);
        const fanotify_response allow{m->fd, FAN_ALLOW};
        if (::write(fanotifyFd, &allow, sizeof allow) != sizeof allow) ADD_FAILURE() << "allow";
        ::close(m->fd);
      }
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return o;
}

std::vector<std::string> ConvertArgs(const std::string& source, const std::string& icon) {
  std::vector<std::string> argv = {kConverter, source, icon};
  argv.insert(argv.end(), kEdits.begin(), kEdits.end());
  return argv;
}

// The converter as the unprivileged user "nobody", so that folder permissions bind it.
std::vector<std::string> AsNobody(std::vector<std::string> argv) {
  argv.insert(argv.begin(),
              {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"});
  return argv;
}

// What a name shows: its kind, a regular file's bytes, and what others see of it.
struct Entry {
  std::string kind;
  std::string content;
  unsigned mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  nlink_t links = 0;
  std::map<std::string, std::string> xattrs;  // the access list among them
  bool operator==(const Entry&) const = default;
};

std::map<std::string, std::string> XattrsOf(const fs::path& path) {
  std::map<std::string, std::string> out;
  std::string names(4096, '\0');
  const ssize_t n = ::llistxattr(path.c_str(), names.data(), names.size());
  for (ssize_t at = 0; at < n;) {
    const std::string name(names.c_str() + at);
    at += static_cast<ssize_t>(name.size()) + 1;
    std::string value(4096, '\0');
    const ssize_t got = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
    out[name] = got < 0 ? "(unreadable)" : value.substr(0, static_cast<std::size_t>(got));
  }
  return out;
}

Entry EntryOf(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    ADD_FAILURE() << "lstat " << path << ": " << std::strerror(errno);
    return {};
  }
  Entry e{"", "", st.st_mode & 07777u, st.st_uid, st.st_gid, st.st_nlink, XattrsOf(path)};
  switch (st.st_mode & S_IFMT) {
    case S_IFREG: {
      const File bytes = test::ReadFileBytes(path.string());
      e.kind = "file";
      e.content.assign(bytes.begin(), bytes.end());
      break;
    }
    case S_IFDIR:
      e.kind = "folder";
      break;
    case S_IFLNK:
      e.kind = "link to " + fs::read_symlink(path).string();
      break;
    case S_IFIFO:
      e.kind = "fifo";  // never opened: that would wait for a writer
      break;
    case S_IFSOCK:
      e.kind = "socket";
      break;
    case S_IFCHR:
      e.kind = "character device " + std::to_string(major(st.st_rdev)) + ":" +
               std::to_string(minor(st.st_rdev));
      break;
    default:
      e.kind = "other";
  }
  return e;
}

// Everything under the given folders, the folders included.
using Snapshot = std::map<std::string, Entry>;
Snapshot TakeOf(const std::vector<std::string>& roots) {
  Snapshot s;
  for (const std::string& root : roots) {
    s[root] = EntryOf(root);
    for (const auto& e : fs::recursive_directory_iterator(root)) s[e.path().string()] = EntryOf(e);
  }
  return s;
}

std::string Describe(const Entry& e) {
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", e.mode);
  std::string xattrs;
  for (const auto& [name, value] : e.xattrs) xattrs += " " + name;
  return e.kind + " mode " + mode + " owner " + std::to_string(e.owner) + ":" +
         std::to_string(e.group) + " links " + std::to_string(e.links) + ", " +
         std::to_string(e.content.size()) + " bytes" + (xattrs.empty() ? "" : ", xattrs" + xattrs);
}

// Every name that is missing, new or changed in got against want; empty when they agree.
std::string Differences(const Snapshot& got, const Snapshot& want) {
  std::string out;
  for (const auto& [name, e] : want) {
    const auto it = got.find(name);
    if (it == got.end())
      out += "missing " + name + "\n";
    else if (!(it->second == e))
      out += "changed " + name + ": " + Describe(it->second) +
             (it->second.content != e.content ? " (other bytes)" : "") + " instead of " +
             Describe(e) + "\n";
  }
  for (const auto& [name, e] : got)
    if (!want.contains(name)) out += "new " + name + ": " + Describe(e) + "\n";
  return out;
}

File OldIcon() {
  return File(3774, 0xA5);  // not what the converter writes: a change shows
}

// A source picture, a folder to work in (the current directory of the converter, where
// its temporary copy goes), a folder for the icon and one for what a link there names.
struct Folders {
  explicit Folders(const std::string& root)
      : pictures(root + "/pictures"),
        work(root + "/work"),
        icons(root + "/icons"),
        targets(root + "/targets"),
        source(pictures + "/source.bmp"),
        icon(icons + "/icon.ico") {
    for (const std::string& d : {root, pictures, work, icons, targets}) fs::create_directory(d);
    test::WriteFileBytes(source, test::BuildBmp(test::Bmp16()));
  }
  Snapshot Take() const { return TakeOf({pictures, work, icons, targets}); }
  std::vector<std::string> Convert() const { return ConvertArgs(source, icon); }

  std::string pictures, work, icons, targets, source, icon;
};

class SaveFaults : public ::testing::Test {
 protected:
  // A fresh set of folders for each case of a table.
  Folders NewFolders() { return Folders(dir.File("case" + std::to_string(++cases_))); }

  // What a save without any fault writes.
  File ReferenceIcon() {
    const Folders f = NewFolders();
    const Outcome o = RunIn(f.Convert(), f.work);
    EXPECT_EQ(o.status, 0) << o.err;
    return test::ReadFileBytes(f.icon);
  }

  static void ExpectRefusedLeavingAllAsItWas(const Folders& f, const std::vector<std::string>& argv,
                                             const std::string& message) {
    const Snapshot before = f.Take();
    const Outcome o = RunIn(argv, f.work);
    EXPECT_EQ(o.err, "glyphwright-convert: " + message + ".\n");
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(Differences(f.Take(), before), "");
  }

  // Runs argv, which must save the reference icon into each of the files named and change
  // nothing else that a snapshot shows: no other file, and nothing others see of those.
  static void ExpectSavedInto(const Folders& f, const std::vector<std::string>& argv,
                              const std::vector<std::string>& written, const File& reference) {
    Snapshot expected = f.Take();
    for (const std::string& name : written) {
      ASSERT_TRUE(expected.contains(name)) << name;
      expected[name].content.assign(reference.begin(), reference.end());
    }
    const Outcome o = RunIn(argv, f.work);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(Differences(f.Take(), expected), "");
  }

  // Root writes anywhere, so these cases run the converter as nobody and need root for it;
  // the test is skipped otherwise. Callers go on only when !IsSkipped().
  void RequireNobody() {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the converter as the user nobody";
    const passwd* user = ::getpwnam("nobody");
    const group* grp = ::getgrnam("nogroup");
    if (!user || !grp) GTEST_SKIP() << "no user nobody or group nogroup here";
    nobodyUid = user->pw_uid;
    nobodyGid = grp->gr_gid;
    // nobody must reach the picture and the converter; only the permissions under test
    // may stand in its way.
    fs::permissions(dir.Path(), fs::perms(0755));
    const Outcome probe = RunIn(AsNobody({kConverter, "--version"}), dir.Path());
    if (probe.status != 0)
      GTEST_SKIP() << "cannot run the converter as nobody with setpriv: " << probe.err;
  }
  // Folders where nobody may make its temporary copy.
  Folders NewFoldersForNobody() {
    Folders f = NewFolders();
    fs::permissions(f.work, fs::perms(0777));
    return f;
  }
  void GiveToNobody(const std::string& path) const {
    ASSERT_EQ(::lchown(path.c_str(), nobodyUid, nobodyGid), 0) << std::strerror(errno);
  }

  test::TempDir dir;
  uid_t nobodyUid = 0;
  gid_t nobodyGid = 0;

 private:
  int cases_ = 0;
};

// Where the file under test lies: at the icon path itself, or in the folder for link
// targets behind a link at the icon path, so that the rules must look at the file it names.
struct Placement {
  const char* what;
  bool linked;
};
constexpr Placement kPlacements[] = {{"at the icon path", false},
                                     {"behind a link at the icon path", true}};

struct Placed {
  std::string icon;    // the path the converter is given
  std::string target;  // the file the save is about
  std::string folder;  // the target's folder
};
Placed Place(const Folders& f, const Placement& p, const std::string& name = "icon.ico") {
  if (!p.linked) return {f.icons + "/" + name, f.icons + "/" + name, f.icons};
  fs::create_symlink("../targets/" + name, f.icons + "/icon.ico");
  return {f.icons + "/icon.ico", f.targets + "/" + name, f.targets};
}

ino_t InodeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path << ": " << std::strerror(errno);
  return st.st_ino;
}

// A small tmpfs mounted over a folder for the guard's lifetime; unmounted on every way out.
class TmpfsMount {
 public:
  explicit TmpfsMount(const std::string& at) : at_(at) {
    mounted_ = ::mount("glyphwright-test", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                       "size=128k,mode=0755") == 0;
    error_ = mounted_ ? 0 : errno;
  }
  ~TmpfsMount() {
    if (mounted_ && ::umount(at_.c_str()) != 0) ::umount2(at_.c_str(), MNT_DETACH);
  }
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;
  bool Mounted() const { return mounted_; }
  std::string Why() const { return std::strerror(error_); }

  // Fills the file system to the last byte.
  void Fill() const {
    const int fd = ::open((at_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    const std::vector<char> page(4096, 'f');
    while (::write(fd, page.data(), page.size()) > 0) {
    }
    while (::write(fd, page.data(), 1) > 0) {
    }
    EXPECT_EQ(errno, ENOSPC);
    ::close(fd);
  }

 private:
  std::string at_;
  bool mounted_ = false;
  int error_ = 0;
};

TEST_F(SaveFaults, AFullDiskKeepsTheOldIconAndLeavesNoPartialFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs to fill needs root";
  // The temporary copy is made beside the icon and cannot be written in full: what was
  // written is removed and the old icon stays whole.
  const Folders f = NewFolders();
  const TmpfsMount mount(f.icons);
  if (!mount.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << mount.Why();
  test::WriteFileBytes(f.icon, OldIcon());
  mount.Fill();
  ExpectRefusedLeavingAllAsItWas(f, f.Convert(), "Stream write error");
}

TEST_F(SaveFaults, ABatchRunFromAFolderItCannotWriteSavesBesideTheIcon) {
  RequireNobody();
  if (IsSkipped()) return;
  const File reference = ReferenceIcon();
  struct Case {
    const char* what;
    bool fromRoot;  // run from "/", else from the work folder
    bool readOnly, full;
  } cases[] = {
      {"a read-only working directory", false, true, false},
      {"the root folder", true, false, false},
      {"a full working directory", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Folders f = NewFoldersForNobody();
    fs::permissions(f.icons, fs::perms(0777));
    test::WriteFileBytes(f.icon, OldIcon());
    GiveToNobody(f.icon);
    if (c.readOnly) fs::permissions(f.work, fs::perms(0555));
    std::optional<TmpfsMount> full;
    if (c.full) {
      full.emplace(f.work);
      if (!full->Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << full->Why();
      full->Fill();
    }
    Snapshot expected = f.Take();
    expected[f.icon].content.assign(reference.begin(), reference.end());
    const Outcome o = RunIn(AsNobody(f.Convert()), c.fromRoot ? "/" : f.work);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(Differences(f.Take(), expected), "");
  }
}

TEST_F(SaveFaults, FoldersTheUserCannotWriteRefuseTheSave) {
  // Root writes anywhere, so as root the converter runs as nobody; otherwise as ourselves.
  const bool root = ::geteuid() == 0;
  auto command = [&](std::vector<std::string> argv) { return root ? AsNobody(argv) : argv; };
  if (root) {
    // nobody must reach the picture and the converter; only the permissions under test
    // may stand in its way.
    fs::permissions(dir.Path(), fs::perms(0755));
    const Outcome probe = RunIn(command({kConverter, "--version"}), dir.Path());
    if (probe.status != 0)
      GTEST_SKIP() << "cannot run the converter as nobody with setpriv: " << probe.err;
  }
  struct Case {
    const char* what;
    fs::perms workMode, iconsMode;
    bool oldIcon;
    const char* message;
  } cases[] = {
      // The copy is made in the current directory and removed, but the icon's folder
      // refuses the new file. (An old icon the user may write would be written over in place.)
      {"icon folder read-only, no icon yet", fs::perms(0777), fs::perms(0555), false,
       "File access denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Folders f = NewFolders();
    if (c.oldIcon) test::WriteFileBytes(f.icon, OldIcon());
    fs::permissions(f.work, c.workMode);
    fs::permissions(f.icons, c.iconsMode);
    ExpectRefusedLeavingAllAsItWas(f, command(f.Convert()), c.message);
  }
}

TEST_F(SaveFaults, AnIconPathThatCannotBeWrittenIsRefused) {
  struct Case {
    const char* what;
    std::function<std::string(const Folders&)> arrange;  // returns the icon path
    const char* message;
  } cases[] = {
      // Even root must not replace a file its owner made read-only.
      {"a read-only icon",
       [](const Folders& f) {
         test::WriteFileBytes(f.icon, OldIcon());
         fs::permissions(f.icon, fs::perms(0444));
         return f.icon;
       },
       "File access denied"},
      {"a folder at the icon path",
       [](const Folders& f) {
         fs::create_directory(f.icons + "/folder.ico");
         return f.icons + "/folder.ico";
       },
       "File access denied"},
      {"a folder that does not exist",
       [](const Folders& f) { return f.icons + "/missing/icon.ico"; }, "Invalid filename"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Folders f = NewFolders();
    const std::string target = c.arrange(f);
    ExpectRefusedLeavingAllAsItWas(f, ConvertArgs(f.source, target), c.message);
  }
}

// The temporary copy's names beside the icon: the first, then the other names it may take.
std::vector<std::string> CopyNames(const Folders& f) {
  std::vector<std::string> names = {f.icons + "/source.bmp.tmp"};
  for (int n = 1; n < 100; ++n)
    names.push_back(f.icons + "/source.bmp." + std::to_string(n) + ".tmp");
  return names;
}

TEST_F(SaveFaults, TakenTemporaryNamesAreNeverTouched) {
  const File reference = ReferenceIcon();
  const File users = {'m', 'i', 'n', 'e'};
  struct Case {
    const char* what;
    std::function<void(const Folders&)> arrange;
  } cases[] = {
      // A file of the user's bears the temporary copy's name.
      {"the copy's name", [&](const Folders& f) { test::WriteFileBytes(CopyNames(f)[0], users); }},
      // A link there that points nowhere: writing through it would create its target.
      {"a dangling link at the copy's name",
       [](const Folders& f) { fs::create_symlink(f.icons + "/victim", CopyNames(f)[0]); }},
      // The name the new icon is written under before it takes the old one's place.
      {"the new icon's name",
       [&](const Folders& f) { test::WriteFileBytes(f.icon + ".new", users); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Folders f = NewFolders();
    test::WriteFileBytes(f.icon, OldIcon());
    c.arrange(f);
    ExpectSavedInto(f, f.Convert(), {f.icon}, reference);
  }
}

// Watches a folder so that each open made in it waits until the test has let it through.
class OpenGate {
 public:
  explicit OpenGate(const std::string& folder)
      : fd_(::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY)) {
    if (fd_ >= 0 && ::fanotify_mark(fd_, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD,
                                    folder.c_str()) != 0) {
      error_ = errno;
      ::close(fd_);
      fd_ = -1;
    } else if (fd_ < 0) {
      error_ = errno;
    }
  }
  ~OpenGate() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenGate(const OpenGate&) = delete;
  OpenGate& operator=(const OpenGate&) = delete;
  int Fd() const { return fd_; }
  std::string Why() const { return std::strerror(error_); }

 private:
  int fd_;
  int error_ = 0;
};

TEST_F(SaveFaults, ASourceDeletedAfterLoadingStillSaves) {
  // The converter loads, then saves, in one run. The first file it opens in the icon's
  // folder is the old icon, read to see that it is no program before the save makes any
  // file: the source is deleted while that open waits, so the loading is done and the
  // temporary copy, made later, is not.
  const File reference = ReferenceIcon();
  const Folders f = NewFolders();
  test::WriteFileBytes(f.icon, OldIcon());
  std::vector<std::string> opened;
  Outcome o;
  {
    const OpenGate gate(f.icons);
    if (gate.Fd() < 0) GTEST_SKIP() << "cannot hold opens with fanotify here: " << gate.Why();
    o = RunIn(f.Convert(), f.work, gate.Fd(), [&](const std::string& name) {
      if (opened.empty()) fs::remove(f.source);
      opened.push_back(name);
    });
  }
  ASSERT_FALSE(opened.empty()) << "the save opened nothing in the icon's folder";
  EXPECT_EQ(opened.front(), "icon.ico");
  // The temporary copy, which has no name: the kernel shows it by its inode.
  ASSERT_GE(opened.size(), 2u);
  EXPECT_TRUE(opened[1].starts_with("#") && opened[1].ends_with(" (deleted)")) << opened[1];
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, 0);
  EXPECT_FALSE(fs::exists(f.source));
  EXPECT_EQ(fs::directory_iterator(f.icons)->path(), f.icon) << "the temporary copy was left";
  EXPECT_EQ(test::ReadFileBytes(f.icon), reference);
}

// A socket file at path, left behind when its descriptor is closed.
void MakeSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  sockaddr_un at{};
  at.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof at.sun_path) << path;
  std::memcpy(at.sun_path, path.c_str(), path.size() + 1);
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0)
      << std::strerror(errno);
  ::close(fd);
}

TEST_F(SaveFaults, OnlyARegularFileIsReplacedAndNothingElseWaitedOn) {
  RequireNobody();
  if (IsSkipped()) return;
  struct Kind {
    const char* what;
    std::function<void(const std::string&)> make;
  } kinds[] = {
      // The null device: should a save write into it after all, nothing is harmed.
      {"a character device",
       [](const std::string& p) {
         ASSERT_EQ(::mknod(p.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0) << std::strerror(errno);
       }},
      // With no reader, opening it for writing would wait for ever.
      {"a FIFO",
       [](const std::string& p) {
         ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0) << std::strerror(errno);
       }},
      {"a socket", MakeSocket},
  };
  struct Runner {
    const char* who;
    std::function<std::vector<std::string>(std::vector<std::string>)> wrap;
  } runners[] = {
      {"as root", [](std::vector<std::string> argv) { return argv; }},
      {"as nobody", AsNobody},
  };
  for (const Runner& r : runners) {
    for (const Placement& p : kPlacements) {
      for (const Kind& k : kinds) {
        SCOPED_TRACE(std::string(k.what) + " " + p.what + " " + r.who);
        const Folders f = NewFoldersForNobody();
        fs::permissions(f.icons, fs::perms(0777));
        fs::permissions(f.targets, fs::perms(0777));
        const Placed at = Place(f, p);
        k.make(at.target);
        // Writable by anyone, so that only its kind can stand in the way.
        ASSERT_EQ(::chmod(at.target.c_str(), 0666), 0);
        ExpectRefusedLeavingAllAsItWas(f, r.wrap(ConvertArgs(f.source, at.icon)),
                                       "File access denied");
      }
    }
  }
}

TEST_F(SaveFaults, AFileTheUserMayNotWriteIsKeptInAFolderTheUserMay) {
  RequireNobody();
  if (IsSkipped()) return;
  struct Case {
    const char* what;
    fs::perms folderMode;
    mode_t fileMode;
  } cases[] = {
      {"another user's file in a shared folder", fs::perms(0777), 0644},
      {"another user's file in a shared folder with the sticky bit", fs::perms(01777), 0644},
      {"a file only its group may write", fs::perms(0777), 0664},
  };
  for (const Placement& p : kPlacements) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " " + p.what);
      const Folders f = NewFoldersForNobody();
      fs::permissions(f.icons, fs::perms(0777));
      const Placed at = Place(f, p);
      fs::permissions(at.folder, c.folderMode);
      test::WriteFileBytes(at.target, OldIcon());  // root's, group root
      ASSERT_EQ(::chmod(at.target.c_str(), c.fileMode), 0);
      ExpectRefusedLeavingAllAsItWas(f, AsNobody(ConvertArgs(f.source, at.icon)),
                                     "File access denied");
    }
  }
}

TEST_F(SaveFaults, TheUsersOwnFileInAFolderItMayNotWriteIsWrittenInPlace) {
  RequireNobody();
  if (IsSkipped()) return;
  const File reference = ReferenceIcon();
  struct Case {
    const char* what;
    File old;
  } cases[] = {
      {"a longer old file, cut to the icon's length", File(10000, 0xA5)},
      {"an old file of the icon's length", File(reference.size(), 0xA5)},
      {"a shorter old file", File(100, 0xA5)},
  };
  for (const Placement& p : kPlacements) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " " + p.what);
      const Folders f = NewFoldersForNobody();
      const Placed at = Place(f, p);
      test::WriteFileBytes(at.target, c.old);
      GiveToNobody(at.target);
      fs::permissions(at.folder, fs::perms(0755));  // root's: nobody may add no file
      const ino_t before = InodeOf(at.target);
      ExpectSavedInto(f, AsNobody(ConvertArgs(f.source, at.icon)), {at.target}, reference);
      EXPECT_EQ(InodeOf(at.target), before) << "not written in place";
    }
  }
}

TEST_F(SaveFaults, AnyNameTheFolderTakesSaves) {
  RequireNobody();
  if (IsSkipped()) return;
  const File reference = ReferenceIcon();
  struct Case {
    std::size_t length;
    bool replacing;
  } cases[] = {{252, false}, {255, false}, {252, true}, {255, true}};
  for (const Placement& p : kPlacements) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.length) + (c.replacing ? " replacing " : " new ") + p.what);
      const Folders f = NewFoldersForNobody();
      fs::permissions(f.icons, fs::perms(0777));
      fs::permissions(f.targets, fs::perms(0777));
      const Placed at = Place(f, p, std::string(c.length - 4, 'n') + ".ico");
      const std::vector<std::string> argv = AsNobody(ConvertArgs(f.source, at.icon));
      if (c.replacing) {
        test::WriteFileBytes(at.target, OldIcon());
        GiveToNobody(at.target);
        ASSERT_EQ(::chmod(at.target.c_str(), 0640), 0);
        ExpectSavedInto(f, argv, {at.target}, reference);
        continue;
      }
      Snapshot expected = f.Take();
      const mode_t umask = ::umask(0);
      ::umask(umask);
      expected[at.target] = {"file",
                             std::string(reference.begin(), reference.end()),
                             0666u & ~umask,
                             nobodyUid,
                             nobodyGid,
                             1,
                             {}};
      const Outcome o = RunIn(argv, f.work);
      EXPECT_EQ(o.err, "");
      EXPECT_EQ(o.status, 0);
      EXPECT_EQ(Differences(f.Take(), expected), "");
    }
  }
}

TEST_F(SaveFaults, AReplacedFileKeepsItsLinksOwnerGroupAndMode) {
  RequireNobody();
  if (IsSkipped()) return;
  const File reference = ReferenceIcon();
  struct Case {
    const char* what;
    bool asNobody;
    bool byNobody;  // the old file's owner and group are nobody's, else 4242:4343
    mode_t mode;
    bool secondName;
  } cases[] = {
      {"a second name in another folder", true, true, 0644, true},
      {"the user's own file with a mode of its own", true, true, 0604, false},
      // Root hands on any owner; the mode comes after, as a change of owner clears set-id bits.
      {"another owner and group, saved by root", false, false, 02670, false},
      // nobody can give a new file no other owner: the old one is written in place.
      {"another user's file the user may write", true, false, 0666, false},
  };
  for (const Placement& p : kPlacements) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " " + p.what);
      const Folders f = NewFoldersForNobody();
      fs::permissions(f.icons, fs::perms(0777));
      fs::permissions(f.targets, fs::perms(0777));
      if (c.secondName) {
        // The user's own folders: in one others may write, the second name could be anyone's
        // plant, and the name alone would get the new icon.
        for (const std::string& folder : {f.icons, f.targets}) {
          GiveToNobody(folder);
          fs::permissions(folder, fs::perms(0755));
        }
      }
      const Placed at = Place(f, p);
      test::WriteFileBytes(at.target, OldIcon());
      if (c.byNobody) {
        GiveToNobody(at.target);
      } else {
        ASSERT_EQ(::chown(at.target.c_str(), 4242, 4343), 0) << std::strerror(errno);
      }
      ASSERT_EQ(::chmod(at.target.c_str(), c.mode), 0);
      std::vector<std::string> written = {at.target};
      if (c.secondName) {
        written.push_back(f.targets + "/second.ico");
        fs::create_hard_link(at.target, written.back());
      }
      const std::vector<std::string> argv = ConvertArgs(f.source, at.icon);
      ExpectSavedInto(f, c.asNobody ? AsNobody(argv) : argv, written, reference);
      if (c.secondName) {
        EXPECT_EQ(InodeOf(written[0]), InodeOf(written[1]));
      }
    }
  }
}

TEST_F(SaveFaults, WrittenInPlaceAFullDiskCannotCutTheOldIconShort) {
  RequireNobody();
  if (IsSkipped()) return;
  const File reference = ReferenceIcon();
  // A second name makes the save write in place, and the full folder is root's, so the
  // temporary copy goes into the working directory. The old file's pages are its own, so
  // the icon fits over a longer file; an empty one has none and the growth finds no room.
  struct Case {
    const char* what;
    File old;
    const char* message;  // nullptr: saved
  } cases[] = {
      {"a longer old icon", OldIcon(), nullptr},
      {"an empty old icon", File(), "Disk full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Folders f = NewFoldersForNobody();
    const TmpfsMount mount(f.icons);
    if (!mount.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << mount.Why();
    test::WriteFileBytes(f.icon, c.old);
    GiveToNobody(f.icon);
    const std::string second = f.icons + "/second.ico";
    fs::create_hard_link(f.icon, second);
    mount.Fill();
    if (c.message) {
      ExpectRefusedLeavingAllAsItWas(f, AsNobody(f.Convert()), c.message);
    } else {
      ExpectSavedInto(f, AsNobody(f.Convert()), {f.icon, second}, reference);
    }
    EXPECT_EQ(InodeOf(f.icon), InodeOf(second));
  }
}

// A link at path owned by owner, pointing to to.
void PlantLink(const std::string& to, const std::string& path, uid_t owner) {
  fs::create_symlink(to, path);
  ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0) << std::strerror(errno);
}

TEST_F(SaveFaults, ALinkPlantedInASharedStickyFolderIsNotFollowed) {
  RequireNobody();
  if (IsSkipped()) return;
  const File reference = ReferenceIcon();
  constexpr uid_t kOther = 4242;
  struct Case {
    const char* what;
    bool asNobody;
    uid_t linkOwner;  // 0 stands for root, the folder's owner
    bool targetExists;
    bool followed;
  } cases[] = {
      {"root meets nobody's link to its file", false, 65534, true, false},
      {"root meets nobody's dangling link", false, 65534, false, false},
      {"root follows its own link", false, 0, true, true},
      {"nobody meets another user's link", true, kOther, true, false},
      {"nobody follows the folder owner's link", true, 0, true, true},
      {"nobody follows its own link", true, 65534, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Folders f = NewFoldersForNobody();
    fs::permissions(f.icons,
                    fs::perms(01777));  // shared and sticky, as the system temporary folder is
    // Root's own folder, for root's case; nobody's cases need a file nobody may write.
    fs::permissions(f.targets, c.asNobody ? fs::perms(0777) : fs::perms(0700));
    const std::string target = f.targets + "/secret.ico";
    if (c.targetExists) {
      test::WriteFileBytes(target, OldIcon());
      if (c.asNobody) GiveToNobody(target);
    }
    const uid_t owner = c.linkOwner == 65534 ? nobodyUid : c.linkOwner;
    ASSERT_NO_FATAL_FAILURE(PlantLink(target, f.icon, owner));
    const std::vector<std::string> argv = c.asNobody ? AsNobody(f.Convert()) : f.Convert();
    if (c.followed) {
      ExpectSavedInto(f, argv, {target}, reference);
    } else {
      ExpectRefusedLeavingAllAsItWas(f, argv, "File access denied");
    }
  }
}

TEST_F(SaveFaults, ALinkLoopIsAccessDenied) {
  const Folders f = NewFolders();
  fs::create_symlink("loop.ico", f.icons + "/icon.ico");
  fs::create_symlink("icon.ico", f.icons + "/loop.ico");
  ExpectRefusedLeavingAllAsItWas(f, f.Convert(), "File access denied");
}

TEST_F(SaveFaults, AReplacedFileKeepsItsAccessListAndAttributes) {
  RequireNobody();
  if (IsSkipped()) return;
  const File reference = ReferenceIcon();
  for (const bool asNobody : {false, true}) {
    SCOPED_TRACE(asNobody ? "as nobody, its own file" : "as root");
    const Folders f = NewFoldersForNobody();
    fs::permissions(f.icons, fs::perms(0777));
    test::WriteFileBytes(f.icon, OldIcon());
    ASSERT_EQ(::chmod(f.icon.c_str(), 0640), 0);
    if (asNobody) GiveToNobody(f.icon);
    // One more user may write: the mask widens to rw, while the owning group may only read.
    const Outcome acl = RunIn({"setfacl", "-m", "u:4242:rw", f.icon}, f.work);
    if (acl.status != 0) GTEST_SKIP() << "no access lists here: " << acl.err;
    const char note[] = "kept";
    if (::setxattr(f.icon.c_str(), "user.note", note, sizeof note - 1, 0) != 0)
      GTEST_SKIP() << "no user attributes here: " << std::strerror(errno);
    const std::vector<std::string> argv = asNobody ? AsNobody(f.Convert()) : f.Convert();
    ExpectSavedInto(f, argv, {f.icon}, reference);
    const Outcome got = RunIn({"getfacl", "-cp", f.icon}, f.work);
    EXPECT_EQ(got.out, "user::rw-\nuser:4242:rw-\ngroup::r--\nmask::rw-\nother::---\n\n");
  }
}

TEST_F(SaveFaults, PlantedSideNamesCannotBlockASave) {
  RequireNobody();
  if (IsSkipped()) return;
  const File reference = ReferenceIcon();
  const Folders f = NewFoldersForNobody();
  fs::permissions(f.icons, fs::perms(01777));
  test::WriteFileBytes(f.icon, OldIcon());
  for (int n = 0; n <= 100; ++n) {
    const std::string name = f.icon + ".new" + (n == 0 ? "" : std::to_string(n));
    test::WriteFileBytes(name, {'x'});
    GiveToNobody(name);
  }
  ExpectSavedInto(f, f.Convert(), {f.icon}, reference);
}

TEST_F(SaveFaults, ASourceThatIsNoRegularFileIsRefusedUnread) {
  const Folders f = NewFolders();
  const std::string zero = f.pictures + "/zero.bmp", fifo = f.pictures + "/fifo.bmp";
  // Endless: it was read to the size limit before it was refused.
  fs::create_symlink("/dev/zero", zero);
  // With no writer, opening it for reading would wait for ever.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0) << std::strerror(errno);
  for (const std::string& source : {zero, fifo}) {
    SCOPED_TRACE(source);
    ExpectRefusedLeavingAllAsItWas(f, ConvertArgs(source, f.icon), "Cannot open file " + source);
  }
}

// argv run in a mount namespace of its own with /proc unmounted, as in a container.
std::vector<std::string> WithoutProc(std::vector<std::string> argv) {
  argv.insert(argv.begin(), {"unshare", "-m", "--propagation", "private", "sh", "-c",
                             "umount -l /proc && test ! -e /proc/self/fd && exec \"$0\" \"$@\""});
  return argv;
}

TEST_F(SaveFaults, SavesWithoutProcMounted) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a sanitized converter cannot run without /proc: its runtime reads its "
                  "options and checks for leaks there";
#endif
  RequireNobody();
  if (IsSkipped()) return;
  const Outcome probe = RunIn(WithoutProc({"true"}), dir.Path());
  if (probe.status != 0)
    GTEST_SKIP() << "cannot unmount /proc in a mount namespace here: " << probe.err;
  const File reference = ReferenceIcon();
  for (const bool asNobody : {false, true}) {
    for (const bool replacing : {false, true}) {
      SCOPED_TRACE(std::string(asNobody ? "as nobody" : "as root") +
                   (replacing ? ", replacing" : ", a new icon"));
      const Folders f = NewFoldersForNobody();
      fs::permissions(f.icons, fs::perms(0777));
      if (replacing) {
        test::WriteFileBytes(f.icon, OldIcon());
        if (asNobody) GiveToNobody(f.icon);
      }
      Snapshot expected = f.Take();
      if (replacing) expected[f.icon].content.assign(reference.begin(), reference.end());
      const Outcome o = RunIn(WithoutProc(asNobody ? AsNobody(f.Convert()) : f.Convert()), f.work);
      EXPECT_EQ(o.err, "");
      EXPECT_EQ(o.status, 0);
      Snapshot got = f.Take();
      if (!replacing) {
        // New, with the umask's mode: its bytes are what the case is about.
        ASSERT_TRUE(got.contains(f.icon));
        EXPECT_EQ(got[f.icon].content, std::string(reference.begin(), reference.end()));
        got.erase(f.icon);
      }
      EXPECT_EQ(Differences(got, expected), "");
    }
  }
}

// Second users of the machine, in a folder they share: root's saves against the user
// nobody's plants, and nobody's against another user's. In each case the icons folder is
// one of the kinds of shared folder, and the targets folder is the victim's own.
constexpr uid_t kAnotherUser = 4242;
struct Parties {
  const char* what;
  bool victimIsNobody;
};
constexpr Parties kParties[] = {{"root attacked by nobody", false},
                                {"nobody attacked by another user", true}};

// What makes the icons folder one that others may write.
enum class Shared {
  Sticky,       // world-writable with the sticky bit, root's, as the system's temporary folder
  Open,         // world-writable without the sticky bit, root's
  GroupSticky,  // the victim's, with the sticky bit, and writable by a group the attacker is in
  Attackers,    // the attacker's own
};
struct SharedKind {
  const char* what;
  Shared kind;
};
constexpr SharedKind kSharedKinds[] = {
    {"in a sticky world-writable folder", Shared::Sticky},
    {"in a world-writable folder without the sticky bit", Shared::Open},
    {"in a sticky folder the attacker's group may write", Shared::GroupSticky},
    {"in the attacker's own folder", Shared::Attackers},
};

enum class Who { Victim, Attacker, FolderOwner };

class SharedFolderAttacks : public SaveFaults {
 protected:
  // The kernel's own guards off, as on many machines: every case must hold without them.
  void SetUp() override {
    RequireNobody();
    if (IsSkipped()) return;
    guards_.emplace();
    if (!guards_->Set())
      GTEST_SKIP() << "cannot set fs.protected_symlinks, protected_hardlinks and "
                      "protected_regular to 0 here";
    reference = ReferenceIcon();
  }
  uid_t Victim(const Parties& p) const { return p.victimIsNobody ? nobodyUid : 0; }
  uid_t Attacker(const Parties& p) const { return p.victimIsNobody ? kAnotherUser : nobodyUid; }
  uid_t FolderOwner(const Parties& p) const {
    return kind_ == Shared::GroupSticky ? Victim(p) : kind_ == Shared::Attackers ? Attacker(p) : 0;
  }
  uid_t Uid(const Parties& p, Who who) const {
    return who == Who::Victim ? Victim(p) : who == Who::Attacker ? Attacker(p) : FolderOwner(p);
  }
  std::vector<std::string> AsVictim(const Parties& p, std::vector<std::string> argv) const {
    return p.victimIsNobody ? AsNobody(std::move(argv)) : argv;
  }
  // argv run as the attacker, by its number: it needs no account of its own, and its group
  // is the number too.
  std::vector<std::string> AsAttacker(const Parties& p, std::vector<std::string> argv) const {
    const std::string id = std::to_string(Attacker(p));
    argv.insert(argv.begin(),
                {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "--"});
    return argv;
  }
  // The icons folder shared as kind makes it, the targets folder the victim's own with the
  // victim's old icon in it.
  Folders NewScene(const Parties& p, Shared kind = Shared::Sticky,
                   fs::perms targetsMode = fs::perms(0700)) {
    kind_ = kind;
    Folders f = NewFoldersForNobody();
    const uid_t owner = FolderOwner(p);
    const gid_t group = kind == Shared::GroupSticky ? Attacker(p) : owner;
    EXPECT_EQ(::chown(f.icons.c_str(), owner, group), 0) << std::strerror(errno);
    fs::permissions(f.icons, kind == Shared::Sticky        ? fs::perms(01777)
                             : kind == Shared::Open        ? fs::perms(0777)
                             : kind == Shared::GroupSticky ? fs::perms(01770)
                                                           : fs::perms(0755));
    EXPECT_EQ(::chown(f.targets.c_str(), Victim(p), Victim(p)), 0) << std::strerror(errno);
    fs::permissions(f.targets, targetsMode);
    test::WriteFileBytes(f.targets + "/decoy.ico", OldIcon());
    EXPECT_EQ(::chown((f.targets + "/decoy.ico").c_str(), Victim(p), Victim(p)), 0);
    return f;
  }
  static std::string RootOf(const Folders& f) { return fs::path(f.icons).parent_path().string(); }

  File reference;

 private:
  Shared kind_ = Shared::Sticky;
  // Put back after each test.
  std::optional<test::KernelGuardsOff> guards_;
};

TEST_F(SharedFolderAttacks, LinksOnThePathAreFollowedOnlyByTheOwnerRule) {
  if (IsSkipped()) return;
  struct Link {
    const char* at;
    const char* to;  // one starting with '/' is taken from the case's folder
    Who owner;
  };
  struct Case {
    const char* what;
    std::vector<Link> links;
    const char* icon;
    const char* source;     // nullptr: the picture in its own folder
    const char* savedInto;  // nullptr: refused
  } cases[] = {
      {"a planted link to the victim's folder on the way",
       {{"icons/l", "../targets", Who::Attacker}},
       "icons/l/decoy.ico",
       nullptr,
       nullptr},
      {"the same, absolute",
       {{"icons/l", "/targets", Who::Attacker}},
       "icons/l/decoy.ico",
       nullptr,
       nullptr},
      {"a planted link to a new name in the victim's folder",
       {{"icons/l", "../targets", Who::Attacker}},
       "icons/l/new.ico",
       nullptr,
       nullptr},
      {"a planted link inside the target of the victim's own link",
       {{"icons/l", "../targets", Who::Attacker}, {"icons/icon.ico", "l/decoy.ico", Who::Victim}},
       "icons/icon.ico",
       nullptr,
       nullptr},
      {"another user's link to the victim's file",
       {{"icons/icon.ico", "../targets/decoy.ico", Who::Attacker}},
       "icons/icon.ico",
       nullptr,
       nullptr},
      {"a planted link on the source's path",
       {{"icons/lp", "../pictures", Who::Attacker}},
       "targets/decoy.ico",
       "icons/lp/source.bmp",
       nullptr},
      {"the victim's own link to its folder",
       {{"icons/mine", "../targets", Who::Victim}},
       "icons/mine/decoy.ico",
       nullptr,
       "targets/decoy.ico"},
      {"the folder owner's link",
       {{"icons/root", "/targets", Who::FolderOwner}},
       "icons/root/decoy.ico",
       nullptr,
       "targets/decoy.ico"},
      {"a link in a folder only its owner may write, whoever made it",
       {{"pictures/docs", "../targets", Who::Attacker}},
       "pictures/docs/decoy.ico",
       nullptr,
       "targets/decoy.ico"},
      {"the victim's own link on the source's path",
       {{"icons/lp", "../pictures", Who::Victim}},
       "targets/decoy.ico",
       "icons/lp/source.bmp",
       "targets/decoy.ico"},
  };
  for (const Parties& p : kParties) {
    for (const SharedKind& k : kSharedKinds) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", " + k.what + ", " + p.what);
        const Folders f = NewScene(p, k.kind);
        const std::string root = RootOf(f);
        bool inIcons = false;
        for (const Link& l : c.links) {
          const std::string to = l.to[0] == '/' ? root + l.to : l.to;
          ASSERT_NO_FATAL_FAILURE(PlantLink(to, root + "/" + l.at, Uid(p, l.owner)));
          inIcons = inIcons || std::string(l.at).starts_with("icons/");
        }
        const std::string source = c.source ? root + "/" + c.source : f.source;
        const auto argv = AsVictim(p, ConvertArgs(source, root + "/" + c.icon));
        // In a folder the attacker owns, the attacker may have put any link there, the
        // victim's own and root's among them (a second name of one made elsewhere).
        if (c.savedInto && !(inIcons && k.kind == Shared::Attackers)) {
          ExpectSavedInto(f, argv, {root + "/" + c.savedInto}, reference);
        } else {
          ExpectRefusedLeavingAllAsItWas(
              f, argv, c.source ? "Cannot open file " + source : std::string("File access denied"));
        }
      }
    }
  }
}

TEST_F(SharedFolderAttacks, ASecondNamePlantedInASharedFolderIsNeverWrittenThrough) {
  if (IsSkipped()) return;
  struct Case {
    const char* what;
    Who owner;  // of the file the planted name is a second name of
    bool refused;
  } cases[] = {
      // The name alone gets the new icon; the victim's file keeps its bytes.
      {"the victim's own file", Who::Victim, false},
      // Written through, the victim would write into the attacker's file: what the attacker
      // wants the victim to have written.
      {"the attacker's file that the victim may write", Who::Attacker, true},
  };
  for (const Parties& p : kParties) {
    for (const SharedKind& k : kSharedKinds) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", " + k.what + ", " + p.what);
        // The victim's folder lets others through, so that the attacker can name its file.
        const Folders f = NewScene(p, k.kind, fs::perms(0711));
        const std::string file = f.targets + "/secret.ico";
        test::WriteFileBytes(file, OldIcon());
        ASSERT_EQ(::chown(file.c_str(), Uid(p, c.owner), Uid(p, c.owner)), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.owner == Who::Victim ? 0600 : 0666), 0);
        const Outcome ln = RunIn(AsAttacker(p, {"ln", file, f.icon}), f.work);
        ASSERT_EQ(ln.status, 0) << "the attacker could not plant the second name: " << ln.err;
        const auto argv = AsVictim(p, f.Convert());
        // In the attacker's own folder the victim never steps to its own file, which the
        // attacker may have named there; the attacker's file is the folder owner's, and only
        // root can give the name alone a new file with that owner.
        const bool refused =
            k.kind != Shared::Attackers ? c.refused : c.owner == Who::Victim || p.victimIsNobody;
        if (refused) {
          ExpectRefusedLeavingAllAsItWas(f, argv, "File access denied");
          continue;
        }
        Snapshot expected = f.Take();
        expected[file].links = 1;
        Entry& icon = expected[f.icon];
        icon.links = 1;
        icon.content.assign(reference.begin(), reference.end());
        const Outcome o = RunIn(argv, f.work);
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(Differences(f.Take(), expected), "");
      }
    }
  }
}

TEST_F(SharedFolderAttacks, PlantedNamesCannotBlockOrLeakTheCopy) {
  if (IsSkipped()) return;
  for (const Parties& p : kParties) {
    SCOPED_TRACE(p.what);
    const Folders f = NewScene(p);
    fs::permissions(f.work, fs::perms(01777));
    test::WriteFileBytes(f.icon, OldIcon());
    ASSERT_EQ(::chown(f.icon.c_str(), Victim(p), Victim(p)), 0);
    // Every name the copy once took, in the icon's folder and in the working directory, as
    // the attacker's files, links and FIFOs.
    std::vector<std::string> names = CopyNames(f);
    for (const std::string& name : CopyNames(f))
      names.push_back(f.work + "/" + fs::path(name).filename().string());
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i % 3 == 0) {
        test::WriteFileBytes(names[i], {'x'});
      } else if (i % 3 == 1) {
        fs::create_symlink(f.targets + "/decoy.ico", names[i]);
      } else {
        ASSERT_EQ(::mkfifo(names[i].c_str(), 0666), 0);
      }
      ASSERT_EQ(::lchown(names[i].c_str(), Attacker(p), Attacker(p)), 0);
    }
    ExpectSavedInto(f, AsVictim(p, f.Convert()), {f.icon}, reference);
  }
}

// The kernel's word for what a process waits in.
std::string SystemCallOf(pid_t pid) {
  const File bytes = test::ReadFileBytes("/proc/" + std::to_string(pid) + "/syscall");
  const std::string s(bytes.begin(), bytes.end());
  return s.substr(0, s.find(' '));
}

TEST_F(SharedFolderAttacks, SourcesThatAreNoRegularFileAreRefusedBeforeTheyAreOpened) {
  if (IsSkipped()) return;
  for (const Parties& p : kParties) {
    SCOPED_TRACE(p.what);
    const Folders f = NewScene(p);
    // A FIFO the attacker waits on: a save that opened it would let the writer go on.
    const std::string fifo = f.icons + "/fifo.bmp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    ASSERT_EQ(::chown(fifo.c_str(), Attacker(p), Attacker(p)), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      if (::setgid(Attacker(p)) != 0 || ::setuid(Attacker(p)) != 0) _exit(2);
      const int fd = ::open(fifo.c_str(), O_WRONLY);
      _exit(fd >= 0 ? 0 : 1);
    }
    // Until the writer waits in its open; a writer not there yet would prove nothing.
    const std::string openat = std::to_string(SYS_openat);
    for (int i = 0; i < 10000 && SystemCallOf(writer) != openat; ++i) ::usleep(1000);
    ASSERT_EQ(SystemCallOf(writer), openat) << "the writer never waited on the FIFO";
    // Larger than any picture may be, but holding nothing: refused from its size, unread.
    // In a shared folder of their own, which no snapshot reads.
    const std::string big = RootOf(f) + "/big";
    fs::create_directory(big);
    fs::permissions(big, fs::perms(01777));
    const std::string sparse = big + "/sparse.bmp", sparseIcon = big + "/sparse.ico";
    for (const std::string& name : {sparse, sparseIcon}) {
      test::WriteFileBytes(name, {});
      fs::resize_file(name, std::uintmax_t{10} << 30);
      ASSERT_EQ(::chown(name.c_str(), Attacker(p), Attacker(p)), 0);
    }
    for (const std::string& source : {fifo, sparse, sparseIcon}) {
      SCOPED_TRACE(source);
      ExpectRefusedLeavingAllAsItWas(f, AsVictim(p, ConvertArgs(source, f.icon)),
                                     "Cannot open file " + source);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(writer, &status, WNOHANG), 0) << "the FIFO was opened";
    ::kill(writer, SIGKILL);
    ::waitpid(writer, &status, 0);
  }
}

TEST_F(SharedFolderAttacks, FoldersSwappedForLinksDuringSavesSteerNothing) {
  if (IsSkipped()) return;
  constexpr int kSaves = 60;
  for (const Parties& p : kParties) {
    for (const SharedKind& k : kSharedKinds) {
      SCOPED_TRACE(std::string(k.what) + ", " + p.what);
      const Folders f = NewScene(p, k.kind);
      // Root's own files in the victim's folder, which the save must neither write nor erase.
      test::WriteFileBytes(f.targets + "/source.bmp.tmp", {'k', 'e', 'e', 'p'});
      const std::string work = f.icons + "/work", link = f.icons + "/swap";
      fs::create_directory(work);
      ASSERT_EQ(::chown(work.c_str(), Attacker(p), Attacker(p)), 0);
      fs::permissions(work, fs::perms(0777));
      ASSERT_NO_FATAL_FAILURE(PlantLink(f.targets, link, Attacker(p)));
      const Snapshot victims = TakeOf({f.targets});
      // The attacker swaps its folder and its link for as long as the saves go on.
      const pid_t swapper = ::fork();
      ASSERT_GE(swapper, 0);
      if (swapper == 0) {
        if (::setgid(Attacker(p)) != 0 || ::setuid(Attacker(p)) != 0) _exit(2);
        for (;;) ::renameat2(AT_FDCWD, work.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
      }
      int saved = 0, refused = 0;
      for (int i = 0; i < kSaves; ++i) {
        const Outcome o = RunIn(AsVictim(p, ConvertArgs(f.source, work + "/icon.ico")), f.work);
        if (o.status == 0) {
          ++saved;
        } else if (o.err == "glyphwright-convert: File access denied.\n") {
          ++refused;  // the attacker's link in a shared folder
        } else {
          ADD_FAILURE() << o.err;
        }
      }
      ::kill(swapper, SIGKILL);
      int status = 0;
      ::waitpid(swapper, &status, 0);
      EXPECT_EQ(saved + refused, kSaves);
      // Both states of the swap were met, or the case proved nothing; but from the victim's
      // own shared folder the walk never steps into the attacker's.
      if (k.kind != Shared::GroupSticky) {
        EXPECT_GT(saved, 0);
      }
      EXPECT_GT(refused, 0);
      EXPECT_EQ(Differences(TakeOf({f.targets}), victims), "");
      // The attacker's folder, wherever it ended, holds the icon or nothing.
      const std::string folder = fs::is_symlink(work) ? link : work;
      for (const auto& e : fs::directory_iterator(folder))
        EXPECT_EQ(e.path().filename(), "icon.ico") << "left behind";
    }
  }
}

TEST_F(SharedFolderAttacks, ALastNameSwappedWithALinkDuringSavesSteersNothing) {
  if (IsSkipped()) return;
  constexpr int kSaves = 60;
  for (const Parties& p : kParties) {
    for (const SharedKind& k : kSharedKinds) {
      SCOPED_TRACE(std::string(k.what) + ", " + p.what);
      const Folders f = NewScene(p, k.kind);
      // The attacker's own icon, which anyone may write, and its link to the victim's file,
      // swapped under the icon's name for as long as the saves go on.
      test::WriteFileBytes(f.icon, OldIcon());
      ASSERT_EQ(::chown(f.icon.c_str(), Attacker(p), Attacker(p)), 0);
      ASSERT_EQ(::chmod(f.icon.c_str(), 0666), 0);
      const std::string link = f.icons + "/swap";
      ASSERT_NO_FATAL_FAILURE(PlantLink(f.targets + "/decoy.ico", link, Attacker(p)));
      const Snapshot victims = TakeOf({f.targets});
      const pid_t swapper = ::fork();
      ASSERT_GE(swapper, 0);
      if (swapper == 0) {
        if (::setgid(Attacker(p)) != 0 || ::setuid(Attacker(p)) != 0) _exit(2);
        for (;;) ::renameat2(AT_FDCWD, f.icon.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
      }
      int refused = 0;
      for (int i = 0; i < kSaves; ++i) {
        const Outcome o = RunIn(AsVictim(p, f.Convert()), f.work);
        // Saved into the attacker's folder, or refused: the attacker's link in a shared
        // folder, or a name that showed another file when it was opened than when looked at.
        if (o.status != 0) {
          ++refused;
          EXPECT_EQ(o.err, "glyphwright-convert: File access denied.\n");
        }
      }
      ::kill(swapper, SIGKILL);
      int status = 0;
      ::waitpid(swapper, &status, 0);
      EXPECT_GT(refused, 0) << "the link was never met";
      EXPECT_EQ(Differences(TakeOf({f.targets}), victims), "");
    }
  }
}

// The save's calls that change the file system or end a file's life, each one to be the
// one the converter is killed at.
constexpr const char* kChangingCalls[] = {"openat", "write",     "fsync",     "fchown",
                                          "fchmod", "fsetxattr", "linkat",    "renameat2",
                                          "close",  "unlinkat",  "ftruncate", "pwrite64"};

// strace, with leak checking off in a sanitized converter: it cannot check under a tracer.
std::vector<std::string> Traced(std::vector<std::string> straceArgs,
                                const std::vector<std::string>& argv) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  straceArgs.insert(
      straceArgs.begin(),
      {"env", std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0", "strace"});
  straceArgs.insert(straceArgs.end(), argv.begin(), argv.end());
  return straceArgs;
}

TEST_F(SharedFolderAttacks, ASaveKilledAtAnyStepLeavesNothingBehind) {
  if (IsSkipped()) return;
  if (RunIn({"strace", "-V"}, dir.Path()).status != 0) GTEST_SKIP() << "no strace here";
  for (const Parties& p : kParties) {
    for (const bool replacing : {false, true}) {
      SCOPED_TRACE(std::string(p.what) + (replacing ? ", replacing" : ", a new icon"));
      const Folders f = NewScene(p);
      // How often the converter makes each call in a save that runs to its end.
      std::map<std::string, int> counts;
      {
        const std::string log = f.pictures + "/calls";
        const Outcome traced =
            RunIn(Traced({"-f", "-qq", "-o", log}, AsVictim(p, f.Convert())), f.work);
        ASSERT_EQ(traced.status, 0) << traced.err;
        fs::remove(f.icon);
        const File bytes = test::ReadFileBytes(log);
        std::string text(bytes.begin(), bytes.end());
        for (std::size_t at = 0; at < text.size();) {
          const std::size_t end = std::min(text.find('\n', at), text.size());
          const std::string line = text.substr(at, end - at);
          at = end + 1;
          // "<pid>  <call>(<arguments>) = <result>"
          const std::size_t call = line.find_first_not_of(' ', line.find(' '));
          const std::size_t paren = line.find('(', call);
          if (call == std::string::npos || paren == std::string::npos) continue;
          ++counts[line.substr(call, paren - call)];
        }
        fs::remove(log);
      }
      ASSERT_GT(counts["linkat"], 0) << "the trace named no call the save makes";
      int killed = 0;
      for (const char* call : kChangingCalls) {
        for (int n = 1; n <= counts[call]; ++n) {
          SCOPED_TRACE(std::string("killed at ") + call + " #" + std::to_string(n));
          if (replacing) {
            test::WriteFileBytes(f.icon, OldIcon());
            ASSERT_EQ(::chown(f.icon.c_str(), Victim(p), Victim(p)), 0);
          }
          const Snapshot before = f.Take();
          const std::vector<std::string> argv =
              Traced({"-f", "-qq", "-o", "/dev/null", "-e",
                      "inject=" + std::string(call) + ":signal=KILL:when=" + std::to_string(n)},
                     AsVictim(p, f.Convert()));
          killed += RunIn(argv, f.work).status == 128 + SIGKILL;
          Snapshot after = f.Take();
          // The icon is the old one or the new one, whole; nothing else changed.
          if (after.contains(f.icon) && after[f.icon].content.size() == reference.size() &&
              File(after[f.icon].content.begin(), after[f.icon].content.end()) == reference) {
            if (before.contains(f.icon)) {
              after[f.icon] = before.at(f.icon);
            } else {
              after.erase(f.icon);
            }
          }
          // Linux links a file with no name only under a name nothing bears: the new icon
          // takes a side name for the one step to the rename over the old one. Killed right
          // there, that name stays, with the whole icon; nothing else may.
          if (replacing && std::string(call) == "renameat2") {
            for (auto it = after.begin(); it != after.end();) {
              const std::string name = fs::path(it->first).filename().string();
              const bool side =
                  fs::path(it->first).parent_path() == f.icons &&
                  name.starts_with("icon.ico.new") && name.size() == 20 &&
                  it->second.content == std::string(reference.begin(), reference.end());
              it = side && !before.contains(it->first) ? after.erase(it) : std::next(it);
            }
          }
          EXPECT_EQ(Differences(after, before), "");
          for (const auto& e : fs::directory_iterator(f.icons)) fs::remove(e.path());
        }
      }
      EXPECT_GT(killed, 20) << "the save was hardly ever killed";
    }
  }
}

}  // namespace
}  // namespace gw
