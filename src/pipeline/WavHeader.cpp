/*
 * Builds the 44-byte header of a WAV file and reads back how many frames an existing one claims to
 * hold. Numbers are handled byte by byte in little-endian order, so the host's byte order does not
 * matter. StatedWavFrames walks the chunk list from offset 12, remembers the block align found in
 * "fmt " and divides the "data" size by it; the samples themselves are not read.
 */
#include "WavHeader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "RegularFile.h"

namespace sonvia {

namespace {
void PutLe16(std::uint8_t* out, std::uint16_t value) {
  out[0] = static_cast<std::uint8_t>(value & 0xFF);
  out[1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint32_t Le(const std::uint8_t* in, int bytes) {
  std::uint32_t value = 0;
  // Starts at the highest byte, so in[0] ends up in the low bits: 44 AC 00 00 gives 0xAC44, which
  // is 44100.
  for (int i = bytes - 1; i >= 0; --i)
    value = value << 8 | in[i];
  return value;
}

bool ReadAt(int fd, std::uint64_t at, std::uint8_t* out, std::size_t size) {
  return ::pread(fd, out, size, static_cast<off_t>(at)) == static_cast<ssize_t>(size);
}

constexpr int kMaxChunks = 256;  // chunks looked at before "data"
}  // namespace

void PutLe32(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
}

std::array<std::uint8_t, 44> MakeWavHeader(std::uint16_t channels, std::uint32_t sampleRate,
                                           std::uint16_t bitsPerSample, std::uint32_t riffSize,
                                           std::uint32_t dataSize, bool floatSamples) {
  // Bytes per frame across all channels: 2 channels of 16 bits give 4.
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

std::optional<std::uint64_t> StatedWavFrames(const std::string& path) {
  const UniqueFd fd = OpenRegularFile(path, O_RDONLY);
  std::uint8_t head[12];
  if (!fd.Valid() || !ReadAt(fd.Get(), 0, head, sizeof head) || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "WAVE", 4) != 0) {
    return std::nullopt;
  }
  std::uint32_t blockAlign = 0;
  std::uint64_t at = 12;
  for (int i = 0; i < kMaxChunks; ++i) {
    std::uint8_t chunk[8 + 14];
    if (!ReadAt(fd.Get(), at, chunk, 8)) return std::nullopt;
    const std::uint32_t size = Le(chunk + 4, 4);
    if (std::memcmp(chunk, "data", 4) == 0) {
      // A "data" chunk ahead of "fmt " leaves no block align to divide by.
      if (blockAlign == 0 || size == 0 || size == 0xFFFFFFFF) return std::nullopt;
      return size / blockAlign;
    }
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 14 || !ReadAt(fd.Get(), at + 8, chunk + 8, 14)) return std::nullopt;
      blockAlign = Le(chunk + 8 + 12, 2);
    }
    // Added in 64 bits, so a size near 4 GiB cannot wrap at back to an earlier chunk. A size of 5
    // moves on by 14.
    at += 8 + std::uint64_t{size} + (size & 1);  // chunks are padded to an even size
  }
  return std::nullopt;
}

}  // namespace sonvia
