#pragma once

#include <cstdint>
#include <string>

namespace sonvia {

// Lowest bitrate the wmav2 encoder accepts at 44100 Hz.
inline constexpr std::int64_t kWmaMinBitrate = 24000;
// Samples per wmav2 frame.
inline constexpr int kWmaFrameSamples = 2048;

// The encoder bitrate for the caller's value: above 100 a bitrate in bit/s (raised to
// kWmaMinBitrate), otherwise a quality 0 to 100 looked up in the quality table.
std::int64_t WmaEncoderBitrate(std::uint32_t bitrateOrQuality);

// ASF data packet size holding a whole number of blocks of blockAlign bytes in at most 7000
// bytes, so that padding stays small (17 bytes of payload header per block, 14 per packet).
int AsfPacketSize(int blockAlign);

// The muxer's key for a tag name the caller uses: "Title", "Author" and "Copyright" become the
// Content Description keys, "WM/track" is spelled "WM/Track"; other names stay as they are.
std::string AsfTagKey(const std::string& name);

}  // namespace sonvia
