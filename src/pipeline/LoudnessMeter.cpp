/*
 * Passes the same PCM to libebur128 for integrated loudness and to a true-peak meter. Create sets
 * up the state and channel map; Add cuts incoming bytes into frames, which AddFrames hands on
 * directly or through AddConverted's scratch buffer. A libebur128 error sets failed_, and Add then
 * refuses further sound. Measure reads the results, and MeasureAlbum combines the states of
 * several meters, which must therefore still exist.
 */
#include "LoudnessMeter.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
}

#include "PcmSample.h"

namespace sonvia {

namespace {

constexpr std::size_t kScratchFrames = 4096;
constexpr int kFeedFrames = 1 << 20;  // frames handed on at a time

std::size_t SampleBytes(MeterSample format) {
  switch (format) {
    case MeterSample::U8:
      return 1;
    case MeterSample::S16:
      return 2;
    case MeterSample::S24:
      return 3;
    case MeterSample::S32:
    case MeterSample::Float:
      return 4;
  }
  return 2;
}

// A mask whose bit count differs from the channel count is replaced by FFmpeg's default layout for
// that count; 0 means there is no such native layout.
std::uint64_t MaskFor(int channels, std::uint64_t mask) {
  if (mask != 0 && __builtin_popcountll(mask) == channels) return mask;
  AVChannelLayout layout{};
  av_channel_layout_default(&layout, channels);
  const std::uint64_t m = layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0;
  av_channel_layout_uninit(&layout);
  return m;
}

// BS.1770's place of an FFmpeg channel: front left and right, centre, and the surround pair at
// ±110° (side channels, or back channels where there are no side channels; with both, as in
// 7.1, side at ±90° and back at ±135°). Low-frequency channels are not counted.
int BsChannel(std::uint64_t channel, std::uint64_t mask) {
  const bool sidesToo = (mask & (AV_CH_SIDE_LEFT | AV_CH_SIDE_RIGHT)) != 0;
  switch (channel) {
    case AV_CH_FRONT_LEFT:
    case AV_CH_FRONT_LEFT_OF_CENTER:
      return EBUR128_LEFT;
    case AV_CH_FRONT_RIGHT:
    case AV_CH_FRONT_RIGHT_OF_CENTER:
      return EBUR128_RIGHT;
    case AV_CH_FRONT_CENTER:
      return EBUR128_CENTER;
    case AV_CH_LOW_FREQUENCY:
    case AV_CH_LOW_FREQUENCY_2:
      return EBUR128_UNUSED;
    case AV_CH_SIDE_LEFT:
      return EBUR128_LEFT_SURROUND;
    case AV_CH_SIDE_RIGHT:
      return EBUR128_RIGHT_SURROUND;
    case AV_CH_BACK_LEFT:
      return sidesToo ? EBUR128_Mp135 : EBUR128_LEFT_SURROUND;
    case AV_CH_BACK_RIGHT:
      return sidesToo ? EBUR128_Mm135 : EBUR128_RIGHT_SURROUND;
    case AV_CH_BACK_CENTER:
      return EBUR128_Mp180;
    default:
      return EBUR128_Mp000;  // counted once, like the centre
  }
}

bool MapChannels(ebur128_state* state, int channels, std::uint64_t mask) {
  mask = MaskFor(channels, mask);
  if (mask == 0) return true;  // libebur128's own order
  unsigned index = 0;
  // Interleaved channels follow the mask's bits from the lowest up. Each round isolates the lowest
  // set bit and then clears it: 1011 in binary yields 1, 2 and 8 for indexes 0, 1 and 2.
  for (std::uint64_t rest = mask; rest != 0; rest &= rest - 1) {
    const std::uint64_t channel = rest & (~rest + 1);
    if (ebur128_set_channel(state, index++, BsChannel(channel, mask)) != EBUR128_SUCCESS) {
      return false;
    }
  }
  return true;
}

}  // namespace

struct LoudnessMeter::State {
  explicit State(ebur128_state* s) : st(s) {}
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() { ebur128_destroy(&st); }
  ebur128_state* st;
};

std::optional<LoudnessMeter> LoudnessMeter::Create(int rate, int channels, MeterSample format,
                                                   std::uint64_t channelMask) {
  // Tested before the casts to unsigned below, which would turn a negative value into a huge one.
  if (rate <= 0 || channels <= 0 || channels > 64) return std::nullopt;
  LoudnessMeter meter(rate, channels);
  ebur128_state* st = ebur128_init(static_cast<unsigned>(channels),
                                   static_cast<unsigned long>(rate), EBUR128_MODE_I);
  if (st == nullptr) return std::nullopt;
  // Owned from here on, so the failure return below destroys the libebur128 state.
  meter.state_ = std::make_unique<State>(st);
  if (!MapChannels(st, channels, channelMask)) {
    return std::nullopt;
  }
  meter.format_ = format;
  meter.channels_ = channels;
  meter.frameBytes_ = SampleBytes(format) * static_cast<std::size_t>(channels);
  meter.frames_.SetFrameBytes(meter.frameBytes_);
  return meter;
}

LoudnessMeter::LoudnessMeter(int rate, int channels) : truePeak_(rate, channels) {}
// Defaulted here, after State's definition, because destroying the owned State needs the complete
// type.
LoudnessMeter::LoudnessMeter(LoudnessMeter&&) noexcept = default;
LoudnessMeter& LoudnessMeter::operator=(LoudnessMeter&&) noexcept = default;
LoudnessMeter::~LoudnessMeter() = default;

// The frame callback returns nothing, so an error travels through failed_, which the second lambda
// reports to Feed.
bool LoudnessMeter::Add(std::span<const std::uint8_t> bytes) {
  if (failed_ || sealed_) return false;
  frames_.Feed(
      bytes.data(), bytes.size(), kFeedFrames,
      [this](const std::uint8_t* frames, int count) {
        static_cast<void>(AddFrames(frames, static_cast<std::size_t>(count)));
      },
      [this] { return failed_; });
  return !failed_;
}

bool LoudnessMeter::AddFrames(const std::uint8_t* frames, std::size_t count) {
  const std::size_t sampleBytes = SampleBytes(format_);
  const bool aligned = reinterpret_cast<std::uintptr_t>(frames) % sampleBytes == 0;
  // libebur128 has no input type for 8-bit or packed 24-bit samples, and a misaligned pointer must
  // not be read as a wider type; these cases go through the scratch buffer.
  if (format_ == MeterSample::U8 || format_ == MeterSample::S24 || !aligned) {
    for (std::size_t done = 0; done < count;) {
      // Bounds the scratch buffer: 10000 frames go as 4096, 4096 and 1808.
      const std::size_t n = std::min(kScratchFrames, count - done);
      if (!AddConverted(frames + done * frameBytes_, n)) return false;
      done += n;
    }
    return true;
  }
  int err = EBUR128_SUCCESS;
  switch (format_) {
    case MeterSample::S16: {
      const auto* s16 = reinterpret_cast<const std::int16_t*>(frames);
      err = ebur128_add_frames_short(state_->st, s16, count);
      truePeak_.Add(s16, count);
      break;
    }
    case MeterSample::S32: {
      const auto* s32 = reinterpret_cast<const std::int32_t*>(frames);
      err = ebur128_add_frames_int(state_->st, s32, count);
      truePeak_.Add(s32, count);
      break;
    }
    case MeterSample::Float: {
      const auto* f = reinterpret_cast<const float*>(frames);
      err = ebur128_add_frames_float(state_->st, f, count);
      truePeak_.Add(f, count);
      break;
    }
    case MeterSample::U8:
    case MeterSample::S24:
      break;
  }
  failed_ = err != EBUR128_SUCCESS;
  return !failed_;
}

// Unsigned 8-bit becomes signed 16-bit, packed 24-bit signed 32-bit; other formats are only
// copied to aligned memory.
bool LoudnessMeter::AddConverted(const std::uint8_t* frames, std::size_t count) {
  const std::size_t samples = count * static_cast<std::size_t>(channels_);
  if (format_ == MeterSample::S24) {
    scratch_.resize(samples * sizeof(std::int32_t));
    auto* out = reinterpret_cast<std::int32_t*>(scratch_.data());
    UnpackS24(frames, samples, out);
    failed_ = ebur128_add_frames_int(state_->st, out, count) != EBUR128_SUCCESS;
    truePeak_.Add(out, count);
    return !failed_;
  }
  if (format_ == MeterSample::U8) {
    scratch_.resize(samples * sizeof(short));
    auto* out = reinterpret_cast<short*>(scratch_.data());
    // Unsigned 8-bit has its silence at 128: 128 becomes 0, 0 becomes -32768 and 255 becomes
    // 32512.
    for (std::size_t i = 0; i < samples; ++i)
      out[i] = static_cast<short>((frames[i] - 128) * 256);
    failed_ = ebur128_add_frames_short(state_->st, out, count) != EBUR128_SUCCESS;
    truePeak_.Add(reinterpret_cast<const std::int16_t*>(out), count);
    return !failed_;
  }
  scratch_.resize(count * frameBytes_);
  std::memcpy(scratch_.data(), frames, scratch_.size());
  // The copy is aligned and the format is neither U8 nor S24, so this call takes the direct path
  // and the recursion ends after one step.
  return AddFrames(scratch_.data(), count);
}

// Ends the feeding and releases buffers while keeping the results. Add must refuse sound
// afterwards, since the state no longer has the audio's rate and channel count.
void LoudnessMeter::Seal() {
  if (sealed_) return;
  sealed_ = true;
  // The least libebur128 takes: its buffer shrinks to one channel at 16 Hz; the gating blocks
  // measured so far stay as they are.
  static_cast<void>(ebur128_change_parameters(state_->st, 1, 16));
  frames_ = PcmFrames();
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
  std::vector<std::uint8_t>().swap(scratch_);
}

Loudness LoudnessMeter::Measure() const {
  Loudness result;
  double lufs = 0;
  // With no block above the gate, as in silence, libebur128 reports minus infinity; integratedLufs
  // then keeps its initial value.
  if (ebur128_loudness_global(state_->st, &lufs) == EBUR128_SUCCESS && std::isfinite(lufs)) {
    result.integratedLufs = lufs;
  }
  result.truePeak = truePeak_.peak();
  return result;
}

// The gate runs over the blocks of all tracks together, so album loudness is not the mean of the
// track values; the peak is simply the highest one. The state pointers are borrowed, and an empty
// list leaves the result at its initial values.
Loudness MeasureAlbum(std::span<const LoudnessMeter* const> tracks) {
  Loudness album;
  std::vector<ebur128_state*> states;
  for (const LoudnessMeter* track : tracks) {
    states.push_back(track->state_->st);
    album.truePeak = std::max(album.truePeak, track->Measure().truePeak);
  }
  double lufs = 0;
  if (!states.empty() &&
      ebur128_loudness_global_multiple(states.data(), states.size(), &lufs) == EBUR128_SUCCESS &&
      std::isfinite(lufs)) {
    album.integratedLufs = lufs;
  }
  return album;
}

}  // namespace sonvia
