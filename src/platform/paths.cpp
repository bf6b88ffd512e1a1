#include "platform/paths.h"

namespace gw {

std::string ExtensionOf(const std::string& path) {
  // From the last dot, unless a folder's name holds it: a path is asked for its extension
  // many times over, and its tail is short where the whole path may not be.
  const auto dot = path.find_last_of('.');
  if (dot == std::string::npos) return {};
  std::string ext = path.substr(dot + 1);
  // ASCII only, as tolower in the C locale the program runs in. Letters and digits are no
  // separator on any system: only a tail of other characters is asked for its name part.
  bool plain = true;
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    else if ((c < 'a' || c > 'z') && (c < '0' || c > '9'))
      plain = false;
  }
  if (!plain && FileNamePart(ext).size() != ext.size()) return {};
  return ext;
}

std::string FolderPart(const std::string& path) {
  return path.substr(0, path.size() - FileNamePart(path).size());
}

std::string PathInFolder(const std::string& folder, const std::string& name) {
  if (folder.empty() || FolderPart(folder + name) == folder) return folder + name;
  return folder + "/" + name;
}

}  // namespace gw
