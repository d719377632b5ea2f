#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "PcmFrames.h"
#include "TruePeakMeter.h"

namespace sonvia {

// Interleaved PCM as a conversion hands it to its writer.
enum class MeterSample {
  U8,     // unsigned 8-bit
  S16,    // signed 16-bit
  S24,    // signed 24-bit, three bytes a sample
  S32,    // signed 32-bit, full scale (24-bit samples in the high bits)
  Float,  // 32-bit float, full scale at 1.0
};

// What a measurement gives (EBU R 128 / ITU-R BS.1770).
struct Loudness {
  std::optional<double> integratedLufs;  // none for silence or sound shorter than 400 ms
  double truePeak = 0;                   // linear, 1.0 = full scale; the largest of all channels
};

// Measures the loudness of one track while it is decoded, on the caller's thread: integrated
// loudness with libebur128, true peak (oversampled) with TruePeakMeter. Movable, so that a batch
// can keep a track's meter until the last track of its album has ended (see MeasureAlbum).
class LoudnessMeter {
 public:
  // channelMask: FFmpeg's channel mask (AV_CH_*) of the interleaved order, 0 for FFmpeg's
  // default order of the channel count. Channels are weighted as BS.1770 says: LFE not counted,
  // the side and surround channels of 5.1 and 7.1 by +1.5 dB. None when rate or channels are
  // unusable or memory is short.
  static std::optional<LoudnessMeter> Create(int rate, int channels, MeterSample format,
                                             std::uint64_t channelMask = 0);

  LoudnessMeter(LoudnessMeter&&) noexcept;
  LoudnessMeter& operator=(LoudnessMeter&&) noexcept;
  ~LoudnessMeter();

  // Adds the next bytes of sound. Any split is fine: a sample frame cut at the end is completed
  // by the next call. False when libebur128 ran out of memory (the meter is then failed).
  [[nodiscard]] bool Add(std::span<const std::uint8_t> bytes);

  Loudness Measure() const;
  bool failed() const { return failed_; }

  // Done adding: gives back what only adding needs (libebur128's buffer of the last 400 ms,
  // some 280 KB for stereo at 44.1 kHz) and keeps what Measure and MeasureAlbum read, its
  // gating blocks (about 1 MB per hour of sound). Add fails from now on.
  void Seal();

  // The meters of an album's tracks, none of them still being fed: their loudness taken
  // together (libebur128 combines the states), and the largest track peak.
  friend Loudness MeasureAlbum(std::span<const LoudnessMeter* const> tracks);

 private:
  struct State;  // owns libebur128's state
  LoudnessMeter(int rate, int channels);
  bool AddFrames(const std::uint8_t* frames, std::size_t count);
  bool AddConverted(const std::uint8_t* frames, std::size_t count);

  std::unique_ptr<State> state_;
  TruePeakMeter truePeak_;
  MeterSample format_ = MeterSample::S16;
  int channels_ = 0;
  std::size_t frameBytes_ = 0;
  PcmFrames frames_;  // whole sample frames of what is added; a cut one waits for the next call
  std::vector<std::uint8_t> scratch_;  // frames converted or aligned for libebur128
  bool failed_ = false;
  bool sealed_ = false;
};

Loudness MeasureAlbum(std::span<const LoudnessMeter* const> tracks);

}  // namespace sonvia
