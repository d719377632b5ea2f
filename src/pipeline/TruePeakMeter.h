#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sonvia {

// The true peak of interleaved sound: the largest absolute value of the signal oversampled four
// times below 96 kHz, twice below 192 kHz, with the interpolation filter libebur128 uses (a
// 49-tap Hann-windowed sinc), so that the values equal what its scanners report. libebur128's
// own true-peak pass takes about seven times as long as its loudness measurement; this one
// interpolates only stretches of 64 samples whose samples could reach past the peak found so
// far, and gives the same result.
class TruePeakMeter {
 public:
  TruePeakMeter(int rate, int channels);

  // count frames of interleaved samples, full scale at the format's limits (1.0 for float).
  void Add(const std::int16_t* frames, std::size_t count);
  void Add(const std::int32_t* frames, std::size_t count);
  void Add(const float* frames, std::size_t count);

  // Linear, 1.0 = full scale; the largest of all channels, never below the sample peak.
  double peak() const;

 private:
  struct Phase {
    std::vector<float> coeff;
    std::vector<int> delay;  // how many samples back each coefficient reaches
  };
  template <class T>
  void AddFrames(const T* frames, std::size_t count, float scale);
  void ScanChannel(int channel, std::size_t count);

  int channels_;
  std::vector<Phase> phases_;  // the in-between phases; the first phase is the samples themselves
  int history_ = 0;            // samples of the previous block the filter reaches back to
  double gain_ = 1;            // the largest sum of absolute coefficients of a phase
  std::vector<float> buffer_;  // one channel: history_ samples, then the block
  std::vector<std::vector<float>> tails_;  // each channel's last history_ samples
  std::vector<float> peaks_;
};

}  // namespace sonvia
