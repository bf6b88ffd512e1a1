#pragma once

#include "core/mask.h"
#include "platform/picture.h"
#include "platform/tcolor.h"

namespace gw {

// The working copy as the enlarged view shows it: a direct-colour bitmap of the same size
// in which every marked cell holds back itself and every other cell its own colour. The
// working copy can only hold colours of its table, so a mark written there takes the entry
// nearest the background, which may be one the picture uses: drawn as it is, a transparent
// cell could look exactly like an opaque one. A working copy that is no bitmap shows
// nothing.
Picture ShownCopy(const Picture& workingCopy, const Mask& marks, TColor back);

}  // namespace gw
