/*
 * Translates a caller's wishes into values the wmav2 encoder and the ASF muxer take: a bitrate or
 * quality, a packet size and a tag key. The functions keep no state and do not depend on one
 * another.
 */
#include "WmaParameters.h"

#include <strings.h>
#include <algorithm>
#include <array>

namespace sonvia {

namespace {

struct QualityPoint {
  std::uint32_t quality;
  std::int64_t bitrate;
};

// wmav2 has no quality mode: a quality is a bitrate, linear between these points (the rough
// average rates of Windows Media's quality levels, capped at 192 kbit/s).
constexpr std::array<QualityPoint, 7> kQualityTable{{
    {0, 24000},
    {10, 48000},
    {25, 64000},
    {50, 96000},
    {75, 128000},
    {90, 160000},
    {100, 192000},
}};

constexpr int kMaxPacketSize = 7000;
constexpr int kPacketOverhead = 14;
constexpr int kPayloadOverhead = 17;

std::int64_t BitrateForQuality(std::uint32_t quality) {
  for (std::size_t i = 1; i < kQualityTable.size(); ++i) {
    const QualityPoint& lo = kQualityTable[i - 1];
    const QualityPoint& hi = kQualityTable[i];
    if (quality <= hi.quality) {
      // Quality 60 lies between 50 and 75: 96000 + 32000 * 10 / 25 gives 108800.
      return lo.bitrate +
             (hi.bitrate - lo.bitrate) * (quality - lo.quality) / (hi.quality - lo.quality);
    }
  }
  return kQualityTable.back().bitrate;
}

}  // namespace

std::int64_t WmaEncoderBitrate(std::uint32_t bitrateOrQuality) {
  if (bitrateOrQuality <= 100) return BitrateForQuality(bitrateOrQuality);
  return std::max<std::int64_t>(bitrateOrQuality, kWmaMinBitrate);
}

int AsfPacketSize(int blockAlign) {
  const int perBlock = std::max(blockAlign, 1) + kPayloadOverhead;
  // Blocks of 1000 bytes take 1017 each; 6 fit, for a packet of 6116 bytes. At least one block is
  // kept, even if it alone exceeds the limit.
  const int blocks = std::max(1, (kMaxPacketSize - kPacketOverhead) / perBlock);
  return blocks * perBlock + kPacketOverhead;
}

std::string AsfTagKey(const std::string& name) {
  static constexpr std::array<std::pair<const char*, const char*>, 4> kRenamed{{
      {"Title", "title"},
      {"Author", "author"},
      {"Copyright", "copyright"},
      {"WM/Track", "WM/Track"},
  }};
  for (const auto& [from, to] : kRenamed) {
    // Case is ignored, so "TITLE" also becomes "title".
    if (strcasecmp(name.c_str(), from) == 0) return to;
  }
  return name;
}

}  // namespace sonvia
