#include "WavHeader.h"

#include <cstring>

namespace sonvia {

namespace {
void PutLe16(std::uint8_t* out, std::uint16_t value) {
  out[0] = static_cast<std::uint8_t>(value & 0xFF);
  out[1] = static_cast<std::uint8_t>(value >> 8);
}
}  // namespace

void PutLe32(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
}

std::array<std::uint8_t, 44> MakeWavHeader(std::uint16_t channels, std::uint32_t sampleRate,
                                           std::uint16_t bitsPerSample, std::uint32_t riffSize,
                                           std::uint32_t dataSize, bool floatSamples) {
  const auto blockAlign = static_cast<std::uint16_t>(channels * bitsPerSample / 8);
  std::array<std::uint8_t, 44> h{};
  std::memcpy(&h[0], "RIFF", 4);
  PutLe32(&h[4], riffSize);
  std::memcpy(&h[8], "WAVE", 4);
  std::memcpy(&h[12], "fmt ", 4);
  PutLe32(&h[16], 16);
  PutLe16(&h[20], floatSamples ? 3 : 1);
  PutLe16(&h[22], channels);
  PutLe32(&h[24], sampleRate);
  PutLe32(&h[28], static_cast<std::uint32_t>(blockAlign) * sampleRate);
  PutLe16(&h[32], blockAlign);
  PutLe16(&h[34], bitsPerSample);
  std::memcpy(&h[36], "data", 4);
  PutLe32(&h[40], dataSize);
  return h;
}

}  // namespace sonvia
