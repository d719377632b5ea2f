#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace sonvia {

// The interleaved little-endian samples a decode stream delivers and the writers take.
enum class PcmSample {
  U8,   // unsigned 8-bit
  S16,  // signed 16-bit
  S24,  // signed 24-bit, three bytes a sample
  F32,  // 32-bit float, full scale at 1.0
};

// Bytes of one sample.
constexpr std::uint32_t BytesOf(PcmSample sample) {
  switch (sample) {
    case PcmSample::U8:
      return 1;
    case PcmSample::S16:
      return 2;
    case PcmSample::S24:
      return 3;
    case PcmSample::F32:
      return 4;
  }
  return 2;
}

// The FFmpeg sample format that holds the samples unpacked: S24 as S32 (see UnpackS24).
constexpr AVSampleFormat UnpackedFormat(PcmSample sample) {
  switch (sample) {
    case PcmSample::U8:
      return AV_SAMPLE_FMT_U8;
    case PcmSample::S16:
      return AV_SAMPLE_FMT_S16;
    case PcmSample::S24:
      return AV_SAMPLE_FMT_S32;
    case PcmSample::F32:
      return AV_SAMPLE_FMT_FLT;
  }
  return AV_SAMPLE_FMT_S16;
}

// count packed 24-bit samples as 32-bit ones (the low byte zero).
inline void UnpackS24(const std::uint8_t* in, std::size_t count, std::int32_t* out) {
  for (std::size_t i = 0; i < count; ++i, in += 3) {
    const std::uint32_t v = static_cast<std::uint32_t>(in[0]) << 8 |
                            static_cast<std::uint32_t>(in[1]) << 16 |
                            static_cast<std::uint32_t>(in[2]) << 24;
    out[i] = static_cast<std::int32_t>(v);
  }
}

}  // namespace sonvia
