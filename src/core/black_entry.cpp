#include "core/black_entry.h"

namespace gw {

BlackEntry ChooseBlackEntry(std::span<const TColor> table, const UsedEntries& used,
                            int nearestToBlack) {
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i] == clBlack) return {static_cast<int>(i), BlackEntry::Kind::TableBlack};
  // The lowest free entry: any would do, since no pixel but the transparent ones shows it.
  for (std::size_t i = 0; i < table.size() && i < used.size(); ++i)
    if (!used[i]) return {static_cast<int>(i), BlackEntry::Kind::FreedEntry};
  return {nearestToBlack, BlackEntry::Kind::NearestToBlack};
}

}  // namespace gw
