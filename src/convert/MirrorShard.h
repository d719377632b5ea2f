#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sonvia::convert {

// Share `index` of `count` (1 <= index <= count) of a library. 1 of 1 is the whole library: a run
// without a shard.
struct MirrorShard {
  int index = 1;
  int count = 1;
  bool whole() const { return count == 1; }
  bool operator==(const MirrorShard&) const = default;
};

// "K/N" with 1 <= K <= N <= 10000; nothing for any other text.
std::optional<MirrorShard> ParseMirrorShard(const std::string& text);

// The share a source belongs to, from its path relative to the library (UTF-8, '/' between
// folders): XXH64 of the path's bytes with seed 0, modulo count, plus 1. The same on every
// machine and in every run, whatever else the library holds.
int ShareOf(const std::string& relativePath, int count);
inline bool InShard(const MirrorShard& shard, const std::string& relativePath) {
  return shard.whole() || ShareOf(relativePath, shard.count) == shard.index;
}

// The record file of a shard in the mirror: ".sonvia-mirror.sqlite" for the whole library,
// ".sonvia-mirror.K-of-N.sqlite" for a share.
std::string MirrorRecordName(const MirrorShard& shard);
// The shard a record file's name is of; nothing for a name that is none.
std::optional<MirrorShard> ShardOfRecordName(const std::string& name);

}  // namespace sonvia::convert
