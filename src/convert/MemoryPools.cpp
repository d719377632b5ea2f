#include "MemoryPools.h"

#include <malloc.h>

namespace sonvia::convert {
namespace {
// Conversions allocate little per block (FFmpeg reuses its frames), so two pools are contended
// seldom; measured on 10,000 short files, as fast as one pool per thread.
constexpr int kPools = 2;
// Blocks from this size on are mapped and given back when freed. Left to itself glibc raises
// the size after each such block (up to 32 MiB), and then a conversion's buffers come from the
// pools, between a batch's long-lived names, and stay.
constexpr int kMappedFrom = 32 * 1024;
}  // namespace

void LimitMemoryPools() {
  ::mallopt(M_ARENA_MAX, kPools);
  ::mallopt(M_MMAP_THRESHOLD, kMappedFrom);
}

}  // namespace sonvia::convert
