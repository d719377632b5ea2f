/*
 * Turns shards into text and back and spreads source paths over the shares. ShardOf is the one
 * place that checks a pair of numbers, both for a shard written as k/n and for one read from a
 * record file's name. ShardOfRecordName reads back the names MirrorRecordName makes.
 */
#include "MirrorShard.h"

#include <xxhash.h>

#include <charconv>
#include <string_view>

namespace sonvia::convert {
namespace {

constexpr int kMaxShards = 10000;
constexpr std::string_view kRecordStem = ".sonvia-mirror";
constexpr std::string_view kRecordExtension = ".sqlite";

std::optional<int> WholeNumber(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing characters are refused: for 3x, from_chars stops at the x, short of the end.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<MirrorShard> ShardOf(std::string_view index, std::string_view count) {
  const auto k = WholeNumber(index);
  const auto n = WholeNumber(count);
  if (!k || !n || *n < 1 || *n > kMaxShards || *k < 1 || *k > *n) return std::nullopt;
  return MirrorShard{*k, *n};
}

}  // namespace

std::optional<MirrorShard> ParseMirrorShard(const std::string& text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string::npos) return std::nullopt;
  return ShardOf(std::string_view(text).substr(0, slash), std::string_view(text).substr(slash + 1));
}

int ShareOf(const std::string& relativePath, int count) {
  if (count <= 1) return 1;
  const XXH64_hash_t hash = XXH64(relativePath.data(), relativePath.size(), 0);
  // The fixed seed puts a path in the same share on each run. With count 4 the remainder is 0 to
  // 3, so the share is 1 to 4.
  return static_cast<int>(hash % static_cast<XXH64_hash_t>(count)) + 1;
}

std::string MirrorRecordName(const MirrorShard& shard) {
  std::string name(kRecordStem);
  if (!shard.whole())
    name += "." + std::to_string(shard.index) + "-of-" + std::to_string(shard.count);
  return name + std::string(kRecordExtension);
}

std::optional<MirrorShard> ShardOfRecordName(const std::string& name) {
  std::string_view rest(name);
  if (!rest.starts_with(kRecordStem) || !rest.ends_with(kRecordExtension)) return std::nullopt;
  rest.remove_prefix(kRecordStem.size());
  rest.remove_suffix(kRecordExtension.size());
  if (rest.empty()) return MirrorShard{};
  if (!rest.starts_with('.')) return std::nullopt;
  rest.remove_prefix(1);
  const std::size_t of = rest.find("-of-");
  if (of == std::string_view::npos) return std::nullopt;
  // The 4 is the length of "-of-": for 2-of-4, of is 1, which leaves 2 and 4.
  auto shard = ShardOf(rest.substr(0, of), rest.substr(of + 4));
  // "1-of-1" is no name this program gives.
  if (shard && shard->whole()) return std::nullopt;
  return shard;
}

}  // namespace sonvia::convert
