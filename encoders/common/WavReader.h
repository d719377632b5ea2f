#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "Result.h"

namespace sonvia::enc {

// What the fmt chunk of a PCM WAV stream declares.
struct WavFormat {
  int channels = 0;
  int sampleRate = 0;
  // 8 (unsigned), 16, 24 or 32 (signed, little-endian); with floatSamples 32 (IEEE float).
  int bitsPerSample = 0;
  bool floatSamples = false;
  std::uint64_t channelMask = 0;  // from WAVE_FORMAT_EXTENSIBLE, 0 when not given

  int bytesPerFrame() const { return channels * bitsPerSample / 8; }
};

// Reads a RIFF WAVE stream front to back, as it arrives on a pipe: no seeking. Chunks other
// than "fmt " and "data" are skipped. A data size of 0xFFFFFFFF means "up to the end of input";
// input that ends before the declared size ends the sound there.
class WavReader {
 public:
  static constexpr int kMaxChannels = 64;
  static constexpr int kMaxSampleRate = 768000;

  explicit WavReader(std::FILE* in) : in_(in) {}

  // Reads everything up to the first byte of sound.
  Status ReadHeader();
  const WavFormat& format() const { return format_; }

  // Reads up to maxFrames whole sample frames (interleaved, as stored) into out, which must hold
  // maxFrames * bytesPerFrame() bytes. 0 frames means the sound has ended.
  Result<std::size_t> ReadFrames(std::uint8_t* out, std::size_t maxFrames);

 private:
  Status ReadExact(std::uint8_t* out, std::size_t size, const char* what);
  Status Skip(std::uint64_t size);
  Status ReadFormatChunk(std::uint32_t size);

  std::FILE* in_;
  WavFormat format_;
  bool sizeKnown_ = true;
  std::uint64_t remaining_ = 0;
};

}  // namespace sonvia::enc
