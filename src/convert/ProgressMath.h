#pragma once

#include <cstdint>

namespace sonvia {

// pos / len * 100 truncated toward zero; 0 when the length is 0 or unknown.
int PercentOf(std::int64_t pos, std::int64_t len);
// batchPosition / entries rounded to the nearest whole number, a half to the even neighbour.
int OverallPercent(int batchPosition, int entries);

}  // namespace sonvia
