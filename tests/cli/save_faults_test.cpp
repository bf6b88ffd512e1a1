// Faults while saving, end to end through glyphwright-convert: a full disk, folders the
// user cannot write, a read-only icon, taken temporary names, a source deleted between
// loading and saving. After each, the converter must give its exact message and exit
// status and leave every folder it touched as it found it: no temporary copy, no partial
// icon, and any file already at the icon path byte for byte the same.

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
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
  int open = 2;
  while (open > 0 && ::poll(fds.data(), fds.size(), -1) > 0) {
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

// Everything under the given folders: each file's bytes, each link's target, each folder.
using Snapshot = std::map<std::string, std::string>;
Snapshot TakeOf(const std::vector<std::string>& roots) {
  Snapshot s;
  for (const std::string& root : roots) {
    s[root] = "folder";
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      const std::string p = e.path().string();
      if (e.is_symlink())
        s[p] = "link to " + fs::read_symlink(e.path()).string();
      else if (e.is_directory())
        s[p] = "folder";
      else {
        const File bytes = test::ReadFileBytes(p);
        s[p] = std::string(bytes.begin(), bytes.end());
      }
    }
  }
  return s;
}

std::string Names(const Snapshot& s) {
  std::string out;
  for (const auto& [name, content] : s) out += name + " ";
  return out;
}

File OldIcon() {
  return File(3774, 0xA5);  // not what the converter writes: a change shows
}

// A source picture, a folder to work in (the current directory of the converter, where
// its temporary copy goes) and a folder for the icon.
struct Folders {
  explicit Folders(const std::string& root)
      : pictures(root + "/pictures"),
        work(root + "/work"),
        icons(root + "/icons"),
        source(pictures + "/source.bmp"),
        icon(icons + "/icon.ico") {
    for (const std::string& d : {root, pictures, work, icons}) fs::create_directory(d);
    test::WriteFileBytes(source, test::BuildBmp(test::Bmp16()));
  }
  Snapshot Take() const { return TakeOf({pictures, work, icons}); }
  std::vector<std::string> Convert() const { return ConvertArgs(source, icon); }

  std::string pictures, work, icons, source, icon;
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
    const Snapshot after = f.Take();
    EXPECT_EQ(Names(after), Names(before));
    EXPECT_TRUE(after == before) << "a file changed";
  }

  test::TempDir dir;

 private:
  int cases_ = 0;
};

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
  struct Case {
    const char* what;
    std::string Folders::*full;  // the folder whose file system is full
    const char* message;
  } cases[] = {
      // The icon is written beside the old one and cannot be: the old one stays whole.
      {"the icon's folder", &Folders::icons, "Disk full"},
      // The temporary copy cannot be written in full: what was written is removed.
      {"the current directory", &Folders::work, "Stream write error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Folders f = NewFolders();
    const TmpfsMount mount(f.*c.full);
    if (!mount.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << mount.Why();
    test::WriteFileBytes(f.icon, OldIcon());
    mount.Fill();
    ExpectRefusedLeavingAllAsItWas(f, f.Convert(), c.message);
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
    const char* message;
  } cases[] = {
      // The temporary copy cannot be created in the current directory.
      {"current directory read-only", fs::perms(0555), fs::perms(0777),
       "Cannot create file source.bmp.tmp"},
      // The copy is made and removed, but the icon's folder refuses the new file.
      {"icon folder read-only", fs::perms(0777), fs::perms(0555), "File access denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Folders f = NewFolders();
    test::WriteFileBytes(f.icon, OldIcon());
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

// The temporary copy's names: the first, then the other names it may take.
std::vector<std::string> CopyNames(const Folders& f) {
  std::vector<std::string> names = {f.work + "/source.bmp.tmp"};
  for (int n = 1; n < 100; ++n)
    names.push_back(f.work + "/source.bmp." + std::to_string(n) + ".tmp");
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
       [](const Folders& f) { fs::create_symlink(f.work + "/victim", CopyNames(f)[0]); }},
      // The name the new icon is written under before it takes the old one's place.
      {"the new icon's name",
       [&](const Folders& f) { test::WriteFileBytes(f.icon + ".new", users); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Folders f = NewFolders();
    test::WriteFileBytes(f.icon, OldIcon());
    c.arrange(f);
    Snapshot expected = f.Take();
    expected[f.icon] = std::string(reference.begin(), reference.end());
    const Outcome o = RunIn(f.Convert(), f.work);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, 0);
    const Snapshot after = f.Take();
    EXPECT_EQ(Names(after), Names(expected));
    EXPECT_TRUE(after == expected) << "a file other than the icon changed, or the icon is wrong";
  }
}

TEST_F(SaveFaults, EveryNameOfTheCopyTakenRefusesTheSave) {
  const Folders f = NewFolders();
  test::WriteFileBytes(f.icon, OldIcon());
  for (const std::string& name : CopyNames(f)) test::WriteFileBytes(name, {'x'});
  ExpectRefusedLeavingAllAsItWas(f, f.Convert(), "Cannot create file source.bmp.tmp");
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
  // The converter loads, then saves, in one run. The first file it opens in its current
  // directory is the temporary copy, the save's first step: the source is deleted while
  // that open waits, so the loading is done and the saving has not begun.
  const File reference = ReferenceIcon();
  const Folders f = NewFolders();
  test::WriteFileBytes(f.icon, OldIcon());
  std::vector<std::string> opened;
  Outcome o;
  {
    const OpenGate gate(f.work);
    if (gate.Fd() < 0) GTEST_SKIP() << "cannot hold opens with fanotify here: " << gate.Why();
    o = RunIn(f.Convert(), f.work, gate.Fd(), [&](const std::string& name) {
      if (opened.empty()) fs::remove(f.source);
      opened.push_back(name);
    });
  }
  ASSERT_FALSE(opened.empty()) << "the save opened nothing in its current directory";
  EXPECT_EQ(opened.front(), "source.bmp.tmp");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, 0);
  EXPECT_FALSE(fs::exists(f.source));
  EXPECT_TRUE(fs::is_empty(f.work)) << "the temporary copy was left behind";
  EXPECT_EQ(test::ReadFileBytes(f.icon), reference);
}

}  // namespace
}  // namespace gw
