#include "TruePeakMeter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace sonvia {

namespace {

constexpr int kTaps = 49;
constexpr std::size_t kStretch = 64;
constexpr std::size_t kBlockFrames = 64 * kStretch;
constexpr double kAlmostZero = 0.000001;
// Room for the rounding of the interpolated values to float.
constexpr double kRounding = 1 + 1e-6;

int Factor(int rate) {
  if (rate < 96000) return 4;
  if (rate < 192000) return 2;
  return 1;
}

float Sample(std::int16_t v, float scale) {
  return static_cast<float>(v) * scale;
}
float Sample(std::int32_t v, float scale) {
  return static_cast<float>(v) * scale;
}
float Sample(float v, float) {
  return v;
}

// Four floats at a time (GCC's and clang's vector types: SSE, NEON).
using Float4 = float __attribute__((vector_size(16)));
constexpr std::size_t kVectors = kStretch / 4;

Float4 Load(const float* p) {
  Float4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The stretch of kStretch values from x on, filtered by one phase.
void Filter(const float* x, const std::vector<float>& coeff, const std::vector<int>& delay,
            Float4* y) {
  for (std::size_t j = 0; j < kVectors; ++j)
    y[j] = Float4{};
  for (std::size_t t = 0; t < coeff.size(); ++t) {
    const float* in = x - static_cast<std::size_t>(delay[t]);
    const Float4 c = Float4{} + coeff[t];
    for (std::size_t j = 0; j < kVectors; ++j)
      y[j] += c * Load(in + 4 * j);
  }
}

float MaxAbs(const float* from, const float* to) {
  Float4 m{};
  for (; to - from >= 4; from += 4) {
    const Float4 v = Load(from);
    const Float4 a = v > -v ? v : -v;
    m = a > m ? a : m;
  }
  float r = std::max(std::max(m[0], m[1]), std::max(m[2], m[3]));
  for (; from < to; ++from)
    r = std::max(r, std::fabs(*from));
  return r;
}

}  // namespace

TruePeakMeter::TruePeakMeter(int rate, int channels)
    : channels_(channels),
      tails_(static_cast<std::size_t>(channels)),
      peaks_(static_cast<std::size_t>(channels), 0.0f) {
  const int factor = Factor(rate);
  if (factor > 1) {
    phases_.resize(static_cast<std::size_t>(factor - 1));
    for (int j = 0; j < kTaps; ++j) {
      const double m = j - (kTaps - 1) / 2.0;
      double c = 1.0;
      if (std::fabs(m) > kAlmostZero) {
        c = std::sin(m * std::numbers::pi / factor) / (m * std::numbers::pi / factor);
      }
      c *= 0.5 * (1 - std::cos(2 * std::numbers::pi * j / (kTaps - 1)));
      if (std::fabs(c) <= kAlmostZero || j % factor == 0) continue;  // phase 0: the samples
      Phase& p = phases_[static_cast<std::size_t>(j % factor - 1)];
      p.coeff.push_back(static_cast<float>(c));
      p.delay.push_back(j / factor);
      history_ = std::max(history_, j / factor);
    }
  }
  for (const Phase& p : phases_) {
    double sum = 0;
    for (const float c : p.coeff)
      sum += std::fabs(static_cast<double>(c));
    gain_ = std::max(gain_, sum);
  }
  for (auto& tail : tails_)
    tail.assign(static_cast<std::size_t>(history_), 0.0f);
  buffer_.resize(static_cast<std::size_t>(history_) + kBlockFrames);
}

void TruePeakMeter::Add(const std::int16_t* frames, std::size_t count) {
  AddFrames(frames, count, 1.0f / 32768);
}
void TruePeakMeter::Add(const std::int32_t* frames, std::size_t count) {
  AddFrames(frames, count, 1.0f / 2147483648.0f);
}
void TruePeakMeter::Add(const float* frames, std::size_t count) {
  AddFrames(frames, count, 1);
}

template <class T>
void TruePeakMeter::AddFrames(const T* frames, std::size_t count, float scale) {
  const auto h = static_cast<std::size_t>(history_);
  const auto stride = static_cast<std::size_t>(channels_);
  for (std::size_t done = 0; done < count;) {
    const std::size_t n = std::min(kBlockFrames, count - done);
    for (int c = 0; c < channels_; ++c) {
      std::vector<float>& tail = tails_[static_cast<std::size_t>(c)];
      std::copy(tail.begin(), tail.end(), buffer_.begin());
      const T* in = frames + done * stride + static_cast<std::size_t>(c);
      for (std::size_t i = 0; i < n; ++i)
        buffer_[h + i] = Sample(in[i * stride], scale);
      ScanChannel(c, n);
      std::copy(buffer_.begin() + static_cast<long>(n), buffer_.begin() + static_cast<long>(n + h),
                tail.begin());
    }
    done += n;
  }
}

// The samples of buffer_ from history_ on, and the values between them, against the channel's
// peak. A stretch whose samples (with the ones the filter reaches back to) stay below
// peak / gain_ cannot hold a larger value and is not interpolated.
void TruePeakMeter::ScanChannel(int channel, std::size_t count) {
  float& peak = peaks_[static_cast<std::size_t>(channel)];
  const auto h = static_cast<std::size_t>(history_);
  const float* x = buffer_.data() + h;
  for (std::size_t a = 0; a < count; a += kStretch) {
    const std::size_t b = std::min(count, a + kStretch);
    peak = std::max(peak, MaxAbs(x + a, x + b));
    if (phases_.empty() || MaxAbs(x + a - h, x + b) * gain_ * kRounding <= peak) continue;
    // Whole stretches, so that the loops have a fixed length; values past count are not
    // looked at (the buffer holds whole stretches).
    for (const Phase& p : phases_) {
      Float4 y[kVectors];
      Filter(x + a, p.coeff, p.delay, y);
      float values[kStretch];
      std::memcpy(values, y, sizeof values);
      peak = std::max(peak, MaxAbs(values, values + (b - a)));
    }
  }
}

double TruePeakMeter::peak() const {
  float m = 0;
  for (const float p : peaks_)
    m = std::max(m, p);
  return m;
}

}  // namespace sonvia
