#pragma once

#include <cstdint>

namespace sonvia {

// pos / len * 100 truncated toward zero; 0 when the length is 0 or unknown.
int PercentOf(std::int64_t pos, std::int64_t len);
// The batch bar's position: 100 for each finished entry plus the running entries' percents,
// added in 64 bits and clamped to 0..maximum, so that no percent, however wild a source's
// reported length, can overflow it.
int BatchPosition(int finishedEntries, std::int64_t runningPercents, int maximum);
// batchPosition / entries rounded to the nearest whole number, a half to the even neighbour.
int OverallPercent(int batchPosition, int entries);

}  // namespace sonvia
