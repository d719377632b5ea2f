/*
 * Checks the loudness meter in two ways: generated sines against levels that follow from the
 * standards, and whole files against what ffmpeg and loudgain measure. A generated signal goes
 * from Sine through Encode into MeasureBytes, which creates a meter, feeds it and returns its
 * result. A file goes through MeterOfFile, which pulls decoded PCM into a meter and returns the
 * meter itself, so that several can be joined into an album. The comparison tests run ffmpeg, and
 * the album test also loudgain, as separate programs.
 */
#include "LoudnessMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "DecodeStream.h"
#include "FfmpegTools.h"
#include "LoudnessValues.h"
#include "RunProgram.h"
#include "TempDir.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace sonvia {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Interleaved float: a sine of the given level (dBFS) and frequency in the channels of
// channelsWithTone, silence in the others.
std::vector<float> Sine(double dbfs, double frequency, int rate, double seconds, int channels,
                        std::vector<int> channelsWithTone) {
  const auto frames = static_cast<std::size_t>(rate * seconds);
  // Turns dBFS into a linear factor: -20 gives 0.1, -23 about 0.0708. It is the peak of the sine,
  // whose RMS lies 3 dB lower.
  const double amplitude = std::pow(10.0, dbfs / 20.0);
  std::vector<float> out(frames * static_cast<std::size_t>(channels), 0.0f);
  for (std::size_t i = 0; i < frames; ++i) {
    const double v =
        amplitude * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / rate);
    // The listed channels get the same sample, in phase; an empty list leaves pure silence
    // whatever the level. An index must be below channels, or it would land in the next frame.
    for (int c : channelsWithTone)
      out[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
          static_cast<float>(v);
  }
  return out;
}

// Keeps the order of the samples and so the interleaving. Values go out in the machine's own byte
// order, because put copies their memory.
Bytes Encode(const std::vector<float>& samples, PcmFormat format) {
  Bytes out;
  // The number of bytes appended follows from the argument's type alone, so each case has to cast
  // to the exact sample type first.
  auto put = [&out](const auto value) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof value);
  };
  for (const float s : samples) {
    switch (format) {
      case PcmFormat::U8:
        // Unsigned samples have their silence at 128: 0.5 gives 192, -1.0 gives 0, and +1.0 would
        // give 256, which the clamp brings down to 255.
        put(static_cast<std::uint8_t>(std::lround(std::clamp(s * 128.0 + 128.0, 0.0, 255.0))));
        break;
      case PcmFormat::S16:
        // The range is lopsided: -1.0 reaches -32768, but +1.0 would be 32768, one more than fits,
        // and is clamped to 32767.
        put(static_cast<std::int16_t>(std::lround(std::clamp(s * 32768.0, -32768.0, 32767.0))));
        break;
      case PcmFormat::S32:
        // The factor is a double, so the scaling is done without losing any bit of the float
        // sample.
        put(static_cast<std::int32_t>(
            std::llround(std::clamp(s * 2147483648.0, -2147483648.0, 2147483647.0))));
        break;
      case PcmFormat::Float:
        put(s);
        break;
    }
  }
  return out;
}

// Feeds bytes in pieces of piece bytes (0: all at once), the first one at an odd address when
// misaligned.
Loudness MeasureBytes(const Bytes& bytes, int rate, int channels, PcmFormat format,
                      std::uint64_t mask = 0, std::size_t piece = 0, bool misaligned = false) {
  auto meter = LoudnessMeter::Create(rate, channels, format, mask);
  // ASSERT_TRUE cannot be used in a function that returns a value, so the failure is recorded here
  // and the early return keeps the empty result from being dereferenced.
  EXPECT_TRUE(meter);
  if (!meter) return {};
  Bytes shifted;
  std::span<const std::uint8_t> all(bytes);
  if (misaligned) {
    // One filler byte in front moves the samples off the aligned start of the buffer. The span
    // only views shifted, which therefore has to live as long as the feeding goes on.
    shifted.assign(1, 0);
    shifted.insert(shifted.end(), bytes.begin(), bytes.end());
    all = std::span<const std::uint8_t>(shifted).subspan(1);
  }
  // Empty input leaves piece at 0, which would never advance, but then the loop is not entered at
  // all.
  if (piece == 0) piece = all.size();
  // The last piece is cut to what is left: 20 s of stereo S16 at 48 kHz are 3840000 bytes, so 3836
  // pieces of 1001 bytes and one of 164.
  for (std::size_t at = 0; at < all.size(); at += piece)
    EXPECT_TRUE(meter->Add(all.subspan(at, std::min(piece, all.size() - at))));
  return meter->Measure();
}

// One way of handing the same signal to the meter. The name becomes part of the test's name, so it
// has to be unique and made of letters and digits.
struct FormatCase {
  const char* name;
  PcmFormat format;
  // Bytes per call of Add, 0 for a single call. 1001 bytes are 250 stereo S16 frames and one byte,
  // 4097 are 512 stereo float frames and one byte, so the pieces end inside a sample and the meter
  // has to carry the rest over.
  std::size_t piece;
  bool misaligned;
};

class EbuCase1 : public ::testing::TestWithParam<FormatCase> {};

// EBU Tech 3341, case 1: a stereo 1 kHz sine at -23 dBFS in each channel, 20 s. At 1 kHz the
// K-weighting lifts by 0.008 dB less than at 997 Hz, where BS.1770 sets its -0.691 dB: there
// the sine measures -23.00 exactly, a gain of +5.00 dB and an R128 gain of 0.
TEST_P(EbuCase1, MeasuresMinus23LufsInEveryFormat) {
  const FormatCase& c = GetParam();
  for (const double frequency : {1000.0, 997.0}) {
    const Bytes pcm = Encode(Sine(-23, frequency, 48000, 20, 2, {0, 1}), c.format);
    const Loudness l = MeasureBytes(pcm, 48000, 2, c.format, 0, c.piece, c.misaligned);
    ASSERT_TRUE(l.integratedLufs);
    EXPECT_NEAR(*l.integratedLufs, -23.0, 0.1) << frequency;
    // The peak is linear, about 0.0708; a deviation of 0.001 there is some 0.12 dB.
    EXPECT_NEAR(l.truePeak, std::pow(10.0, -23.0 / 20), 0.001) << frequency;
    // The texts are exact to the last digit, so only 997 Hz can be held to them: at 1000 Hz, 0.008
    // dB less loudness would print as +5.01 dB and as an R128 gain of 2.
    if (frequency != 997.0) continue;
    EXPECT_EQ(ReplayGainText(ReplayGainDb(*l.integratedLufs)), "+5.00 dB");
    EXPECT_EQ(R128GainText(*l.integratedLufs), "0");
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, EbuCase1,
                         ::testing::Values(FormatCase{"S16", PcmFormat::S16, 0, false},
                                           FormatCase{"S32", PcmFormat::S32, 0, false},
                                           FormatCase{"Float", PcmFormat::Float, 0, false},
                                           FormatCase{"S16InOddPieces", PcmFormat::S16, 1001, true},
                                           FormatCase{"FloatInOddPieces", PcmFormat::Float, 4097,
                                                      true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(LoudnessMeter, EightBitMeasuresAsSixteenBit) {
  // At -6 dBFS the sine spans about 64 of the 128 steps that 8 bits have on each side of silence,
  // so rounding noise stays too weak to move the loudness by 0.1.
  const std::vector<float> sine = Sine(-6, 440, 44100, 5, 2, {0, 1});
  const Loudness u8 = MeasureBytes(Encode(sine, PcmFormat::U8), 44100, 2, PcmFormat::U8);
  const Loudness s16 = MeasureBytes(Encode(sine, PcmFormat::S16), 44100, 2, PcmFormat::S16);
  ASSERT_TRUE(u8.integratedLufs && s16.integratedLufs);
  EXPECT_NEAR(*u8.integratedLufs, *s16.integratedLufs, 0.1);
}

// BS.1770's channel weights: the surround pair counts 1.5 dB more than the front, LFE not at
// all, whether 5.1 has side or back channels.
TEST(LoudnessMeter, FivePointOneWeighsSurroundUpAndLfeNot) {
  // Puts the same tone into the given channels only, so that two results differ by nothing but the
  // channel weights.
  auto measure = [](std::vector<int> channels, std::uint64_t mask) {
    return MeasureBytes(Encode(Sine(-20, 1000, 48000, 3, 6, channels), PcmFormat::Float), 48000, 6,
                        PcmFormat::Float, mask);
  };
  // Both 5.1 layouts have LFE at index 3 and the surround pair at 4 and 5. With mask 0 the meter
  // is told no layout and has to treat six channels the same way.
  for (const std::uint64_t mask : {std::uint64_t{0}, std::uint64_t{AV_CH_LAYOUT_5POINT1},
                                   std::uint64_t{AV_CH_LAYOUT_5POINT1_BACK}}) {
    const Loudness front = measure({0}, mask);  // FL
    const Loudness surround = measure({4}, mask);
    const Loudness lfe = measure({3}, mask);
    ASSERT_TRUE(front.integratedLufs && surround.integratedLufs) << mask;
    // BS.1770 multiplies the power of a surround channel by 1.41, and 10 * log10(1.41) is 1.49 dB.
    EXPECT_NEAR(*surround.integratedLufs - *front.integratedLufs, 1.5, 0.05) << mask;
    EXPECT_FALSE(lfe.integratedLufs) << mask;
    EXPECT_GT(lfe.truePeak, 0.09) << mask;  // the peak still shows the sound
  }
}

TEST(LoudnessMeter, SilenceAndSoundsUnder400msHaveNoLoudness) {
  // With no channel listed every sample is exactly 0, which is why the peak below can be compared
  // without a tolerance.
  const Loudness silence = MeasureBytes(Encode(Sine(-200, 1000, 44100, 2, 2, {}), PcmFormat::S16),
                                        44100, 2, PcmFormat::S16);
  EXPECT_FALSE(silence.integratedLufs);
  EXPECT_EQ(silence.truePeak, 0);
  // The tone is loud enough to pass any gate; it has no loudness because 0.3 s do not fill one
  // measuring block of 400 ms.
  const Loudness blip = MeasureBytes(Encode(Sine(-10, 1000, 44100, 0.3, 2, {0, 1}), PcmFormat::S16),
                                     44100, 2, PcmFormat::S16);
  EXPECT_FALSE(blip.integratedLufs);
}

TEST(LoudnessMeter, RefusesUnusableStreams) {
  // Each call has one unusable value, so that a refusal can only come from that one.
  EXPECT_FALSE(LoudnessMeter::Create(0, 2, PcmFormat::S16));
  EXPECT_FALSE(LoudnessMeter::Create(44100, 0, PcmFormat::S16));
}

// What a file measures through the decoder, as a conversion feeds its writer.
std::optional<LoudnessMeter> MeterOfFile(const std::string& path) {
  const auto stream = DecodeStream::Open(path).stream;
  if (!stream) return std::nullopt;
  // Only two sample widths are told apart here: whatever is not eight-bit is metered as 16-bit.
  auto meter =
      LoudnessMeter::Create(static_cast<int>(stream->rate()), static_cast<int>(stream->channels()),
                            stream->eightBit() ? PcmFormat::U8 : PcmFormat::S16);
  if (!meter) return std::nullopt;
  std::vector<std::uint8_t> block(65536);
  while (stream->active()) {
    // A block may come back partly filled, so only its first n bytes are metered; the rest is left
    // over from the read before. A read of 0 ends the loop even if the stream still calls itself
    // active, so it cannot spin.
    const std::size_t n = stream->Read(block.data(), block.size());
    if (n == 0) break;
    if (!meter->Add(std::span(block.data(), n))) return std::nullopt;
  }
  // A decode that broke off gives no meter, as the loudness of half a file would look like a
  // measuring error.
  if (stream->failed()) return std::nullopt;
  return meter;
}

// The number after the first label found after from in text; NAN when there is none.
double NumberAfter(const std::string& text, const std::string& from, const std::string& label) {
  // The label is searched only from the heading on, since a short one such as "I:" may occur
  // earlier. The NAN of a missing label fails any EXPECT_NEAR, and strtod skips the blanks before
  // the number and stops at its unit.
  const std::size_t start = text.find(from);
  if (start == std::string::npos) return NAN;
  const std::size_t at = text.find(label, start);
  if (at == std::string::npos) return NAN;
  return std::strtod(text.c_str() + at + label.size(), nullptr);
}

// Empty parts are kept: text that ends with the separator gives an empty last part, and empty text
// gives one empty part.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  for (std::size_t end; (end = text.find(separator, begin)) != std::string::npos; begin = end + 1)
    parts.push_back(text.substr(begin, end - begin));
  parts.push_back(text.substr(begin));
  return parts;
}

// Pink noise with a rising tone: the level moves, the peaks are not at sample points.
TEST(LoudnessMeter, MusicLikeSourceAgreesWithFfmpegsEbur128) {
  test::TempDir dir;
  const std::string flac = dir.File("music.flac");
  // The fixed seed of the noise gives the same signal in each run.
  ASSERT_TRUE(
      test::Ffmpeg({"-f", "lavfi", "-i", "anoisesrc=c=pink:d=12:a=0.25:s=7", "-f", "lavfi", "-i",
                    "aevalsrc=0.4*sin(2*PI*(200+150*t)*t)*(0.6+0.4*sin(2*PI*0.3*t)):d=12",
                    "-filter_complex", "[0][1]amix=inputs=2:normalize=0,volume=-4dB", "-ac", "2",
                    "-ar", "44100", "-sample_fmt", "s16"},
                   flac));
  auto meter = MeterOfFile(flac);
  ASSERT_TRUE(meter);
  const Loudness ours = meter->Measure();
  ASSERT_TRUE(ours.integratedLufs);

  const test::RunResult r = test::RunProgram(
      "ffmpeg",
      {"-hide_banner", "-nostats", "-i", flac, "-af", "ebur128=peak=true", "-f", "null", "-"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // ffmpeg logs to stderr. Cutting to the last "Summary:" keeps the running values printed before
  // it out of the search and out of the failure messages.
  const std::string summary = r.err.substr(r.err.rfind("Summary:"));
  const double lufs = NumberAfter(summary, "Integrated loudness:", "I:");
  const double peakDb = NumberAfter(summary, "True peak:", "Peak:");
  // ffmpeg prints one decimal.
  EXPECT_NEAR(*ours.integratedLufs, lufs, 0.1 + 0.05) << summary;
  // Our peak is linear and ffmpeg's in dB, so it is converted first: 0.5 becomes -6.02. The 0.05
  // allows for half of ffmpeg's last digit.
  EXPECT_NEAR(20 * std::log10(ours.truePeak), peakDb, 0.1 + 0.05) << summary;
}

// loudgain -a -O: one line per file, then "Album"; its True_Peak ("0.092572") and Gain
// ("13.33 dB") columns.
struct LoudgainLine {
  double peak;
  double gain;
};
// The lines come back in the order of files with the album's as the last, so three files give
// indexes 0 to 2 and the album at 3.
std::vector<LoudgainLine> Loudgain(const std::vector<std::string>& files) {
  std::vector<std::string> args{"-a", "-q", "-O"};
  args.insert(args.end(), files.begin(), files.end());
  const test::RunResult r = test::RunProgram("loudgain", args);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<LoudgainLine> lines;
  for (const std::string& row : Split(r.out, '\n')) {
    const std::vector<std::string> cells = Split(row, '\t');
    // Drops the heading and the empty row that Split yields after the last line feed, and makes
    // sure that cells[8] exists.
    if (cells.size() < 9 || cells[0] == "File") continue;
    // strtod stops at the first character that is no part of a number, so "13.33 dB" reads as
    // 13.33.
    lines.push_back(
        {std::strtod(cells[3].c_str(), nullptr), std::strtod(cells[8].c_str(), nullptr)});
  }
  return lines;
}

TEST(LoudnessMeter, AlbumOfThreeTracksAgreesWithLoudgain) {
  test::TempDir dir;
  const char* const sources[] = {
      "anoisesrc=c=pink:d=6:a=0.5:s=1",
      "aevalsrc=0.3*sin(2*PI*440*t)|0.2*sin(2*PI*660*t):d=4",
      "anoisesrc=c=brown:d=9:a=0.9:s=3",
  };
  const char* const volumes[] = {"volume=-3dB", "volume=-12dB", "volume=-20dB"};
  std::vector<std::string> files;
  std::vector<LoudnessMeter> meters;  // kept, moved, until the album is measured
  // The tracks last 6, 4 and 9 s at different volumes, and the middle one has another sample rate,
  // so the album has to join meters of unlike rates.
  for (int i = 0; i < 3; ++i) {
    files.push_back(dir.File("t" + std::to_string(i) + ".flac"));
    ASSERT_TRUE(test::Ffmpeg({"-f", "lavfi", "-i", sources[i], "-af", volumes[i], "-ac", "2", "-ar",
                              i == 1 ? "48000" : "44100", "-sample_fmt", "s16"},
                             files.back()));
    auto meter = MeterOfFile(files.back());
    ASSERT_TRUE(meter) << files.back();
    meters.push_back(std::move(*meter));
  }
  const std::vector<LoudgainLine> expected = Loudgain(files);
  ASSERT_EQ(expected.size(), 4u);
  std::vector<const LoudnessMeter*> album;
  for (std::size_t i = 0; i < meters.size(); ++i) {
    // Measuring must not use a meter up: each is measured here, again as a part of the album and
    // once more for the peak below.
    const Loudness track = meters[i].Measure();
    ASSERT_TRUE(track.integratedLufs);
    EXPECT_NEAR(ReplayGainDb(*track.integratedLufs), expected[i].gain, 0.1) << files[i];
    // The same interpolation filter as libebur128, which loudgain uses.
    EXPECT_NEAR(track.truePeak, expected[i].peak, 0.000002) << files[i];
    // The pointers stay valid because nothing is added to meters from here on; growth would move
    // its elements.
    album.push_back(&meters[i]);
  }
  const Loudness all = MeasureAlbum(album);
  ASSERT_TRUE(all.integratedLufs);
  EXPECT_NEAR(ReplayGainDb(*all.integratedLufs), expected[3].gain, 0.1);
  // loudgain prints six decimals, so rounding alone can account for a difference of 0.0000005.
  EXPECT_NEAR(all.truePeak, expected[3].peak, 0.000002);
  double peak = 0;
  for (const LoudnessMeter& m : meters)
    peak = std::max(peak, m.Measure().truePeak);
  // No tolerance is needed: the album's peak has to be the very value of the loudest track, not a
  // new calculation.
  EXPECT_EQ(all.truePeak, peak);
}

}  // namespace
}  // namespace sonvia
