// The window's saves in folders others may write, against a second user of the machine
// with the kernel's own guards off: the same rules as the converter's, through the same
// steps. Root's saves against the user nobody's plants, and nobody's against another
// user's; each save runs in a child process of the victim's user.

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "form_fixture.h"
#include "support/sysctl_posix.h"

namespace gw::test {
namespace {

namespace fs = std::filesystem;
using File = std::vector<std::uint8_t>;

constexpr uid_t kAnotherUser = 4242;

// What makes the icons folder one that others may write.
enum class Shared { Open, GroupSticky, Attackers };
struct SharedKind {
  const char* what;
  Shared kind;
};
constexpr SharedKind kSharedKinds[] = {
    {"in a world-writable folder without the sticky bit", Shared::Open},
    {"in a sticky folder the attacker's group may write", Shared::GroupSticky},
    {"in the attacker's own folder", Shared::Attackers},
};

// What the attacker planted at the icon's name, or on its path.
enum class Plant { LinkToFile, LinkOnThePath, SecondName };

class WindowSharedFolderSaves : public FormTest {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to plant another user's names";
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "no user nobody here";
    nobody_ = nobody->pw_uid;
    guards_.emplace();
    if (!guards_->Set())
      GTEST_SKIP() << "cannot set fs.protected_symlinks, protected_hardlinks and "
                      "protected_regular to 0 here";
    fs::permissions(dir.Path(), fs::perms(0755));
  }

  // The save of the loaded picture to path, as the victim: 0 when it saved, 1 when it was
  // refused with "File access denied.", 2 for anything else.
  int SaveAs(uid_t victim, const std::string& path) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
      if (::setresgid(victim, victim, victim) != 0 || ::setresuid(victim, victim, victim) != 0)
        _exit(3);
      Save(path);
      if (view.errors.empty()) _exit(0);
      _exit(view.errors[0].text == "File access denied." ? 1 : 2);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  uid_t nobody_ = 0;

 private:
  std::optional<KernelGuardsOff> guards_;
};

TEST_F(WindowSharedFolderSaves, SteerNoByteOutsideTheFolderSavedInto) {
  if (IsSkipped()) return;
  const std::string picture = WriteBmp("p.bmp", Bmp16());
  struct Parties {
    const char* what;
    uid_t victim, attacker;
  } parties[] = {{"root attacked by nobody", 0, nobody_},
                 {"nobody attacked by another user", nobody_, kAnotherUser}};
  struct Case {
    const char* what;
    Plant plant;
  } cases[] = {
      {"another user's link to the victim's file", Plant::LinkToFile},
      {"another user's link to the victim's folder on the path", Plant::LinkOnThePath},
      {"another user's second name of the victim's file", Plant::SecondName},
  };
  int n = 0;
  for (const Parties& p : parties) {
    for (const SharedKind& k : kSharedKinds) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", " + k.what + ", " + p.what);
        const std::string root = dir.File("case" + std::to_string(++n));
        const std::string icons = root + "/icons", targets = root + "/targets";
        fs::create_directories(icons);
        fs::create_directories(targets);
        const uid_t owner = k.kind == Shared::Open          ? 0
                            : k.kind == Shared::GroupSticky ? p.victim
                                                            : p.attacker;
        ASSERT_EQ(::chown(icons.c_str(), owner, k.kind == Shared::GroupSticky ? p.attacker : owner),
                  0);
        fs::permissions(icons, k.kind == Shared::Open          ? fs::perms(0777)
                               : k.kind == Shared::GroupSticky ? fs::perms(01770)
                                                               : fs::perms(0755));
        // The victim's own folder, which others may pass through to name its file.
        ASSERT_EQ(::chown(targets.c_str(), p.victim, p.victim), 0);
        fs::permissions(targets, fs::perms(0711));
        const std::string secret = targets + "/secret.ico";
        const File old(3774, 0xA5);
        WriteFileBytes(secret, old);
        ASSERT_EQ(::chown(secret.c_str(), p.victim, p.victim), 0);
        ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);

        std::string icon = icons + "/icon.ico";
        const std::string planted =
            c.plant == Plant::LinkOnThePath ? icons + "/l" : icons + "/icon.ico";
        if (c.plant == Plant::SecondName) {
          ASSERT_EQ(::link(secret.c_str(), planted.c_str()), 0);
        } else {
          fs::create_symlink(c.plant == Plant::LinkOnThePath ? targets : secret, planted);
          ASSERT_EQ(::lchown(planted.c_str(), p.attacker, p.attacker), 0);
        }
        if (c.plant == Plant::LinkOnThePath) icon = icons + "/l/secret.ico";

        Create();
        Open(picture);
        ASSERT_TRUE(Core().PictureValid()) << view.status;
        const int outcome = SaveAs(p.victim, icon);
        // The victim's file keeps every byte, whatever became of the save.
        EXPECT_EQ(ReadFileBytes(secret), old);
        // A second name of the victim's own file in a folder root or the victim owns gets the
        // new icon alone; every other plant is refused.
        const bool nameAlone = c.plant == Plant::SecondName && k.kind != Shared::Attackers;
        EXPECT_EQ(outcome, nameAlone ? 0 : 1);
        if (nameAlone) {
          EXPECT_NE(ReadFileBytes(icon), old);
        }
      }
    }
  }
}

}  // namespace
}  // namespace gw::test
