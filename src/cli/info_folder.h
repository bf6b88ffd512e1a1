#pragma once

#include <string>
#include <vector>

namespace gw::cli {

// Whether --info is to walk path: a folder, as the system says.
bool IsInfoFolder(const std::string& path);

// The files --info checks under a folder: every icon, cursor, animated cursor, program and
// resource file in it and in its folders (links to folders are not followed, so a loop
// cannot hold it), in the order of their paths' names, byte by byte. Where a folder cannot
// be read its path is listed, so that --info says it cannot open it.
std::vector<std::string> InfoFilesUnder(const std::string& folder);

}  // namespace gw::cli
