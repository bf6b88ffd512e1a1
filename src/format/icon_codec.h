#pragma once

#include "platform/byte_order.h"
#include "platform/picture.h"

namespace gw {

// Decodes a .ico file as the picture component does: the size of its first image, and
// that image rendered through its mask when it is an uncompressed bitmap.
Picture DecodeIco(Bytes file);

}  // namespace gw
