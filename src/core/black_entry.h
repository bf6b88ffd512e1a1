#pragma once

#include <bitset>
#include <span>

#include "platform/tcolor.h"

namespace gw {

// The colour-table entry an icon's transparent pixels point at. Windows draws an icon as
// (background AND mask) XOR image, so a pixel under a set mask bit lets the background
// through unchanged only where its entry is pure black; any other entry tints it.
struct BlackEntry {
  enum class Kind {
    TableBlack,      // the table's own pure black
    FreedEntry,      // an entry no opaque pixel uses, made pure black in the icon's table
    NearestToBlack,  // no black and nothing to spare: the entry nearest to black
  };
  int index = 0;
  Kind kind = Kind::TableBlack;

  bool IsPureBlack() const { return kind != Kind::NearestToBlack; }
};

// Which entries of a table of at most 256 the opaque pixels of a picture use.
using UsedEntries = std::bitset<256>;

// Chooses for a palette table: its first pure-black entry; else its first entry that no
// opaque pixel uses; else nearestToBlack, the entry the picture's nearest-colour rule gives black.
BlackEntry ChooseBlackEntry(std::span<const TColor> table, const UsedEntries& used,
                            int nearestToBlack);

}  // namespace gw
