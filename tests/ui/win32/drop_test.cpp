// Files dropped on the main window: opened as "&Open BMP" opens a file confirmed in its
// dialog.
#include "platform/windows_api.h"

#include <shlobj.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/status_texts.h"
#include "form_fixture.h"
#include "format/ani_file.h"
#include "platform/utf16_win32.h"
#include "support/bmp_builder.h"
#include "support/icon_builder.h"
#include "support/icon_set_builder.h"
#include "support/pe_builder.h"

namespace gw::test {
namespace {

class DropTest : public WindowTest {
 protected:
  // Drops the files as the shell does: a DROPFILES block of wide names, each ended by a
  // NUL, the list by another, which the window releases with DragFinish.
  void Drop(const std::vector<std::string>& paths) {
    std::wstring names;
    for (const std::string& p : paths) names += WidePath(p) + L'\0';
    names += L'\0';
    const SIZE_T bytes = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
    HGLOBAL block = GlobalAlloc(GHND, bytes);
    auto* files = static_cast<DROPFILES*>(GlobalLock(block));
    files->pFiles = sizeof(DROPFILES);
    files->pt = {100, 100};
    files->fWide = TRUE;
    std::memcpy(reinterpret_cast<BYTE*>(files) + sizeof(DROPFILES), names.data(),
                names.size() * sizeof(wchar_t));
    GlobalUnlock(block);
    SendMessageW(form->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);
  }
};

TEST_F(DropTest, TheWindowTakesDroppedFiles) {
  Create();
  EXPECT_TRUE(GetWindowLongPtrW(form->Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
}

TEST_F(DropTest, ADroppedPictureGoesToTheFormWithoutADialog) {
  Create();
  std::filesystem::create_directory(std::filesystem::u8path(dir.File("in")));
  const std::string path = WriteBmp("in/dropped \xce\xb5.bmp", Bmp256());
  Drop({path});
  EXPECT_EQ(script.filesAsked, 0u);  // no dialog: the drop is the confirmation
  EXPECT_TRUE(script.errors.empty());
  // A wide name reaches the form whole, in UTF-8.
  EXPECT_EQ(std::filesystem::u8path(form->Core().SourceFileName()), std::filesystem::u8path(path));
  EXPECT_EQ(form->StatusText(), msg::kStatusLoaded);
}

TEST_F(DropTest, OfSeveralFilesTheFirstOpens) {
  Create();
  const std::string first = WriteBmp("first.bmp", Bmp16());
  const std::string second = WriteBmp("second.bmp", Bmp256());
  Drop({first, second});
  EXPECT_EQ(std::filesystem::u8path(form->Core().SourceFileName()), std::filesystem::u8path(first));
  EXPECT_EQ(form->Core().Source().Width(), 32);
}

// The window takes the files Windows keeps icons in as it takes an icon: an animated
// cursor opens on its first frame, a program on its icon.
TEST_F(DropTest, ADroppedAnimatedCursorOrProgramOpensOnItsIcon) {
  for (const ContainerSample& c : ContainerSamples()) {
    SCOPED_TRACE(c.name);
    Create();
    const std::string path = dir.File(c.name);
    WriteFileBytes(path, c.bytes);
    Drop({path});
    EXPECT_TRUE(script.errors.empty());
    EXPECT_EQ(form->StatusText(), msg::kStatusLoaded);
    EXPECT_EQ(form->Core().Source().Width(), c.size);
    EXPECT_TRUE(EditingItemsEnabled());
  }
}

}  // namespace
}  // namespace gw::test
