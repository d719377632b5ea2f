/*
 * Shared helpers of the audio tests: they locate sample files, drain a stream while checking its
 * block sizes, estimate a pitch from PCM and count open descriptors.
 */
#include "PipelineTestSupport.h"

#include <cstring>
#include <filesystem>

namespace sonvia::test {

std::string TestData(const std::string& name) {
  return std::string(SONVIA_TESTDATA_DIR) + "/pipeline/" + name;
}

Pulled PullAll(DecodeStream& stream, std::size_t blockSize) {
  Pulled pulled;
  std::string block(blockSize, '\0');
  // Bounded so that a stream that never ends fails the test instead of hanging it.
  for (int i = 0; i < 1000000 && stream.active(); ++i) {
    const std::size_t n = stream.Read(reinterpret_cast<std::uint8_t*>(block.data()), blockSize);
    pulled.bytes.append(block.data(), n);
    // Active is asked again after the read, because a short block is allowed when it is the last.
    if (n < blockSize && stream.active()) pulled.ok = false;
  }
  return pulled;
}

double ZeroCrossingFrequency(const std::string& pcm, int channels, int rate) {
  // Rising crossings with hysteresis, so that codec noise near silence does not count.
  constexpr int kThreshold = 1000;
  const std::size_t stride = 2 * static_cast<std::size_t>(channels);
  const std::size_t frames = pcm.size() / stride;
  bool low = false;
  std::size_t first = 0;
  std::size_t last = 0;
  int rises = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    std::int16_t sample = 0;
    std::memcpy(&sample, pcm.data() + i * stride, 2);
    if (sample < -kThreshold) low = true;
    // A rise counts only once the signal has been below -1000 since the last one.
    if (low && sample > kThreshold) {
      low = false;
      if (rises++ == 0) first = i;
      last = i;
    }
  }
  if (rises < 2) return 0.0;
  // Rises enclose one period fewer than their number: 11 rises over 1000 frames at 44100 Hz are 10
  // periods, or 441 Hz.
  return (rises - 1) * static_cast<double>(rate) / static_cast<double>(last - first);
}

int OpenFdCount() {
  int count = 0;
  // The listing holds a descriptor itself and counts it, so only differences between calls mean
  // something.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

}  // namespace sonvia::test
