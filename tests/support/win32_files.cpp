/*
 * Wraps a few Win32 file calls for tests, passing each narrow path through WidePath to the wide
 * API.
 */
#include "support/win32_files.h"

#include "platform/utf16_win32.h"
#include "platform/windows_api.h"

namespace gw::test {

HeldOpen::HeldOpen(const std::string& path)
    : handle_(::CreateFileW(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}

HeldOpen::~HeldOpen() {
  if (IsOpen()) ::CloseHandle(handle_);
}

bool HeldOpen::IsOpen() const {
  return handle_ != INVALID_HANDLE_VALUE;
}

bool AddAttributes(const std::string& path, unsigned long attributes) {
  const std::wstring wide = WidePath(path);
  const DWORD now = ::GetFileAttributesW(wide.c_str());
  // The query is tested first because its failure value has all bits set and must not be written
  // back; the OR keeps attributes already present.
  return now != INVALID_FILE_ATTRIBUTES && ::SetFileAttributesW(wide.c_str(), now | attributes);
}

unsigned long AttributesOf(const std::string& path) {
  return ::GetFileAttributesW(WidePath(path).c_str());
}

bool UnderWine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  // Wine's ntdll exports this name and Windows' own does not.
  return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

}  // namespace gw::test
