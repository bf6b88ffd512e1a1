/*
 * Checks the resources embedded in two executables, the running test program and the converter, by
 * reading them back through the Win32 version and resource calls. Version data goes through a byte
 * buffer: one helper fills it, and the others query it for the fixed numbers and the named texts,
 * so it must outlive the pointers a query returns. Icons, manifests and the picture are looked up
 * by module handle, null meaning the running program. The last test also asks the process's
 * activation context whether its manifest took effect.
 */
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

TEST(ProgramResources, MainIconIsOne32x32SixteenColourImage) {
  // An icon resource is a directory (RT_GROUP_ICON) naming its images (RT_ICON).
#pragma pack(push, 2)
  struct GroupEntry {
    BYTE width, height, colorCount, reserved;
    WORD planes, bitCount;
    DWORD bytesInRes;
    WORD id;
  };
  // Two-byte packing puts entries at offset 6, right after the three words; default alignment
  // would move it to 8 and misread each field.
  struct Group {
    WORD reserved, type, count;
    GroupEntry entries[1];
  };
#pragma pack(pop)
  HRSRC found = FindResourceW(nullptr, win32::kMainIconName, RT_GROUP_ICON);
  ASSERT_NE(found, nullptr);
  const auto* group = static_cast<const Group*>(LockResource(LoadResource(nullptr, found)));
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->count, 1);
  EXPECT_EQ(group->entries[0].width, 32);
  EXPECT_EQ(group->entries[0].height, 32);
  EXPECT_EQ(group->entries[0].colorCount, 16);
  // The 744 bytes are a 40-byte header, 16 palette entries of 4 bytes (64), 32 x 32 pixels at 4
  // bits (512) and a 1-bit mask (128).
  EXPECT_EQ(group->entries[0].bytesInRes, 766u - 22u);  // the file less its 22-byte header

  HICON icon = win32::LoadProgramIcon(32);
  ASSERT_NE(icon, nullptr);
  DestroyIcon(icon);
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
