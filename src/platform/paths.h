#pragma once

#include <string>

namespace gw {

// The file-name part of a path: everything after the last '/' (on Windows the last '\',
// '/' or ':'); the whole path without one.
std::string FileNamePart(const std::string& path);

// Everything in front of the file-name part, separator included: "" for a bare name.
std::string FolderPart(const std::string& path);

// The path of name inside folder, as FolderPart gives it or as written without a final
// separator; "" is the current directory.
std::string PathInFolder(const std::string& folder, const std::string& name);

// The extension of the file-name part, lower-cased and without its dot; empty if none.
std::string ExtensionOf(const std::string& path);

// Whether path names an existing file that is not a folder.
bool FileExists(const std::string& path);

// Makes the folder of path the process's current directory, as confirming a file in a
// file dialog does (the icon writer puts its temporary copy there). A path without a
// folder, or a folder that vanished meanwhile, leaves the current directory as it was.
void MakeFolderCurrent(const std::string& path);

}  // namespace gw
