/*
 * Picks a table by format, then bounds-checks the index: 13 gives 384 for MP2 but 160 otherwise.
 */
#include "BitrateTables.h"

#include <span>

namespace sonvia {

int BitrateFromIndex(int index, bool mp2Format) {
  std::span<const int> table =
      mp2Format ? std::span<const int>(kMp2Bitrates) : std::span<const int>(kGeneralBitrates);
  if (index < 0 || static_cast<std::size_t>(index) >= table.size()) return 0;
  return table[static_cast<std::size_t>(index)];
}

}  // namespace sonvia
