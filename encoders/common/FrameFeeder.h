#pragma once

#include <cstdint>
#include <vector>

#include "FfmpegPtr.h"
#include "Result.h"
#include "WavReader.h"

namespace sonvia::enc {

// Turns interleaved WAV PCM into frames in the encoder's sample format, rate and channel
// layout, of exactly the encoder's frame size. The last frame is short when the encoder takes a
// short last frame, else padded with silence.
class FrameFeeder {
 public:
  static Result<FrameFeeder> Create(const WavFormat& input, const AVCodecContext& encoder);

  // Converts frames of interleaved input (as the WAV stream holds them).
  Status Push(const std::uint8_t* interleaved, int frames);
  // Pushes out what the resampler still holds; call once at the end of the input.
  Status Finish();

  // The next whole frame, or after Finish the last short one; null when none is ready.
  Result<ff::Frame> Next();

 private:
  FrameFeeder() = default;
  Status Convert(const std::uint8_t* const* in, int frames);
  Status ReserveOutput(int samples);

  ff::Swr swr_;
  bool packed24_ = false;  // 24-bit input, unpacked to 32-bit for the resampler
  int inChannels_ = 0;
  std::vector<std::int32_t> unpacked_;
  ff::AudioFifo fifo_;
  ff::SampleBuffer buffer_;
  int bufferSamples_ = 0;
  const AVCodecContext* encoder_ = nullptr;
  int frameSize_ = 0;
  bool padLast_ = false;
  bool finished_ = false;
  int64_t nextPts_ = 0;
};

}  // namespace sonvia::enc
