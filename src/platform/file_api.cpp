// The seam's switch, the same on every system; each system's calls are in
// file_api_posix.cpp and file_api_win32.cpp.
#include "platform/file_api.h"

namespace gw {

namespace {
FileApi gSystemFiles;
FileApi* gFiles = &gSystemFiles;
}  // namespace

FileApi& Files() {
  return *gFiles;
}

ScopedFileApi::ScopedFileApi(FileApi& api) : previous_(gFiles) {
  gFiles = &api;
}
ScopedFileApi::~ScopedFileApi() {
  gFiles = previous_;
}

}  // namespace gw
