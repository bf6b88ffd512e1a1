#include "platform/windows_api.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/utf16_win32.h"
#include "ui/win32/program_resources.h"

// The resources the test program carries are the program's own, compiled by windres from
// the same script: what is checked here is what glyphwright.exe carries.
namespace gw::test {
namespace {

// The version resource of an executable; this test program's own when none is named.
std::vector<BYTE> VersionInfo(std::wstring path = {}) {
  if (path.empty()) {
    path.resize(MAX_PATH);
    // The call returns the length without the terminator, so the second resize cuts the buffer
    // down to the path itself.
    path.resize(GetModuleFileNameW(nullptr, path.data(), MAX_PATH));
  }
  const wchar_t* const file = path.c_str();
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file, &ignored);
  std::vector<BYTE> info(size);
  // A missing version resource and a failed read both end as an empty vector, which
  // ExpectTheVersions rejects first.
  if (!size || !GetFileVersionInfoW(file, 0, size, info.data())) info.clear();
  return info;
}

std::string VersionString(std::vector<BYTE>& info, const wchar_t* name) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring key = std::wstring(L"\\StringFileInfo\\040904E4\\") + name;
  // A missing name gives an empty string, so the caller's comparison fails and shows which text
  // was expected.
  if (!VerQueryValueW(info.data(), key.c_str(), &value, &length) || !length) return {};
  return Utf8FromWide(static_cast<const wchar_t*>(value));
}

void ExpectTheVersions(std::vector<BYTE> info) {
  ASSERT_FALSE(info.empty());
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010001u);  // 1.1
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000000u);  // .0.0
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010001u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00000000u);
  // The texts are stored apart from the numbers above and need not match them: FileVersion reads
  // 1.0 beside a numeric 1.1.
  EXPECT_EQ(VersionString(info, L"FileVersion"), "1.0");
  EXPECT_EQ(VersionString(info, L"ProductVersion"), "1.1.00");
  EXPECT_EQ(VersionString(info, L"ProductName"), "Glyphwright");
}

TEST(ProgramResources, CarryTheVersionsAsNumbersAndAsTexts) {
  std::vector<BYTE> info = VersionInfo();
  ExpectTheVersions(info);
  EXPECT_EQ(VersionString(info, L"OriginalFilename"), "glyphwright.exe");
}

TEST(ConverterResources, CarryTheVersionsAndAManifestButNoIcon) {
  const std::wstring converter = WidePath(GLYPHWRIGHT_CONVERT);
  std::vector<BYTE> info = VersionInfo(converter);
  ExpectTheVersions(info);
  EXPECT_EQ(VersionString(info, L"OriginalFilename"), "glyphwright-convert.exe");
  // Mapped as data, the converter can be searched for resources without any of its code running.
  const HMODULE module = LoadLibraryExW(converter.c_str(), nullptr,
                                        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(module, nullptr);
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST);
  ASSERT_NE(found, nullptr);
  // Resource bytes carry no terminator, so the length comes from SizeofResource; the copy also
  // stays valid after FreeLibrary.
  const std::string manifest(static_cast<const char*>(LockResource(LoadResource(module, found))),
                             SizeofResource(module, found));
  EXPECT_NE(manifest.find("Glyphwright.Convert"), std::string::npos);
  EXPECT_NE(manifest.find("asInvoker"), std::string::npos);
  EXPECT_EQ(FindResourceW(module, win32::kMainIconName, RT_GROUP_ICON), nullptr);
  FreeLibrary(module);
}

TEST(ProgramResources, MainIconHoldsASixteenColourImageOfEachSizeWindowsAsksFor) {
  // An icon resource is a directory (RT_GROUP_ICON) naming its images (RT_ICON).
#pragma pack(push, 2)
  struct GroupEntry {
    BYTE width, height, colorCount, reserved;
    WORD planes, bitCount;
    DWORD bytesInRes;
    WORD id;
  };
  struct Group {
    WORD reserved, type, count;
    GroupEntry entries[1];
  };
#pragma pack(pop)
  constexpr int kSizes[] = {32, 16, 20, 24, 40, 48, 64, 256};
  HRSRC found = FindResourceW(nullptr, win32::kMainIconName, RT_GROUP_ICON);
  ASSERT_NE(found, nullptr);
  const auto* group = static_cast<const Group*>(LockResource(LoadResource(nullptr, found)));
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->count, std::size(kSizes));
  for (std::size_t i = 0; i < std::size(kSizes); ++i) {
    const int size = kSizes[i];
    SCOPED_TRACE(size);
    const GroupEntry& entry = group->entries[i];
    EXPECT_EQ(entry.width, size & 0xFF);  // 0 stands for 256
    EXPECT_EQ(entry.height, size & 0xFF);
    EXPECT_EQ(entry.colorCount, 16);
    // Header, 16-entry table, 4-bit rows and mask rows, each padded to 32 bits.
    const DWORD rows = static_cast<DWORD>(size);
    EXPECT_EQ(entry.bytesInRes,
              40 + 64 + rows * ((rows * 4 + 31) / 32 * 4) + rows * ((rows + 31) / 32 * 4));
    // Windows picks that very image for the size, rather than scaling another.
    EXPECT_EQ(LookupIconIdFromDirectoryEx(reinterpret_cast<PBYTE>(const_cast<Group*>(group)), TRUE,
                                          size, size, LR_DEFAULTCOLOR),
              entry.id);
    HICON icon = win32::LoadProgramIcon(size);
    EXPECT_NE(icon, nullptr);
    if (icon) DestroyIcon(icon);
  }
}

TEST(ProgramResources, AboutPictureIs250x180SixteenColours) {
  HBITMAP picture = win32::LoadAboutPicture();
  ASSERT_NE(picture, nullptr);
  DIBSECTION dib{};
  // GetObjectW fills a whole DIBSECTION only for a DIB section; for another bitmap it returns a
  // smaller size and the test stops here.
  ASSERT_EQ(GetObjectW(picture, sizeof dib, &dib), static_cast<int>(sizeof dib));
  EXPECT_EQ(dib.dsBmih.biWidth, 250);
  // The sign of the height tells only the row order, so either order passes.
  EXPECT_EQ(std::abs(dib.dsBmih.biHeight), 180);
  EXPECT_EQ(dib.dsBmih.biBitCount, 4);
  DeleteObject(picture);
}

TEST(ProgramResources, TheManifestBringsCommonControlsSix) {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), RT_MANIFEST);
  ASSERT_NE(found, nullptr);
  const std::string manifest(static_cast<const char*>(LockResource(LoadResource(nullptr, found))),
                             SizeofResource(nullptr, found));
  EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
  EXPECT_NE(manifest.find("PerMonitorV2"), std::string::npos);
  // The process runs with it in effect: loading comctl32.dll is redirected to the side-by-
  // side version 6. (Wine's comctl32 reports version 5 from DllGetVersion in either case,
  // so the redirection is what tells them apart.)
  ACTCTX_SECTION_KEYED_DATA redirection{};
  redirection.cbSize = sizeof redirection;
  // With no flags set, no activation context handle is returned, so there is nothing to release.
  EXPECT_TRUE(FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION,
                                       L"comctl32.dll", &redirection));
}

}  // namespace
}  // namespace gw::test
