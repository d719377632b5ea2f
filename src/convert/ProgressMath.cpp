/*
 * Computes progress numbers for single entries and the batch, keeping bad lengths and large sums
 * from overflowing an int.
 */
#include "ProgressMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sonvia {

int PercentOf(std::int64_t pos, std::int64_t len) {
  if (len <= 0) return 0;
  double percent = static_cast<double>(pos) / static_cast<double>(len) * 100.0;
  // Converting a double outside int's range is undefined, so it is clamped before the cast.
  if (percent >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (percent <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(percent);
}

int BatchPosition(int finishedEntries, std::int64_t runningPercents, int maximum) {
  const std::int64_t sum = static_cast<std::int64_t>(finishedEntries) * 100 + runningPercents;
  if (sum <= 0) return 0;
  return static_cast<int>(std::min<std::int64_t>(sum, maximum));
}

int OverallPercent(int batchPosition, int entries) {
  if (entries <= 0) return 0;
  // nearbyint rounds halves to even under the default rounding mode.
  return static_cast<int>(std::nearbyint(static_cast<double>(batchPosition) / entries));
}

}  // namespace sonvia
