// The in-process encoders on FFmpeg: FLAC and ALAC keep every sample of every channel, Opus
// takes more than 16 bits and resamples to 48 kHz the same way each time; what they refuse.
#include "AudioFileEncoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FfmpegTools.h"
#include "Files.h"
#include "TempDir.h"

namespace sonvia {
namespace {

using test::Ffmpeg;
using test::FfmpegPcm;

// Raw PCM of distinct tones on each channel, as ffmpeg's format (s16le, s24le, f32le) holds it.
std::string Pcm(int channels, int rate, double seconds, const char* format,
                const test::TempDir& dir) {
  // Each channel gets a tone of its own, so swapped or mixed channels change the bytes and fail an
  // exact comparison.
  std::vector<std::string> args = test::ChannelTones(channels, rate, seconds);
  // ffmpeg applies options to the file named next, so -f follows the input's arguments in order to
  // describe the output.
  args.insert(args.end(), {"-f", format});
  const std::string path = dir.File(std::string("in.") + format);
  // An ASSERT cannot be used in a function that returns a value. The failure is only recorded
  // here, and the caller goes on with whatever could be read.
  EXPECT_TRUE(Ffmpeg(args, path));
  return test::ReadText(path);
}

// Writes pcm through the encoder in pieces that split sample frames.
bool Encode(const FileEncoderSetup& setup, const PcmInput& input, const std::string& pcm,
            const std::string& path) {
  // The non-ASCII title takes a tag in UTF-8 through every encode that uses this helper.
  auto encoder = AudioFileEncoder::Open(setup, input, path, {{"TITLE", "Grüße"}});
  if (!encoder) return false;
  // 1001 is odd and no multiple of 3, so it is never a whole number of 16-bit frames (even sizes)
  // or 24-bit ones (multiples of 3). In 16-bit stereo the first piece ends after 250 frames and
  // one byte, and the encoder has to keep that byte for the next call.
  for (std::size_t at = 0; at < pcm.size(); at += 1001) {
    // The last piece is shorter: 26460 bytes make 26 pieces of 1001 and one of 434.
    if (!encoder->Write(pcm.data() + at, std::min<std::size_t>(1001, pcm.size() - at)))
      return false;
  }
  // Closing is part of the result: an encode whose writes all succeeded still counts as failed if
  // the file cannot be finished.
  return encoder->Close();
}

// One round trip of the lossless test. The extension includes its dot, because it is appended
// directly to the output's base name.
struct LosslessCase {
  const char* codec;
  const char* muxer;
  const char* extension;
  int channels;
  PcmSample sample;
};
// gtest finds this by argument-dependent lookup and prints a failing case readably instead of as
// raw bytes.
void PrintTo(const LosslessCase& c, std::ostream* os) {
  *os << c.codec << " " << c.channels << (c.sample == PcmSample::S24 ? " 24-bit" : " 16-bit");
}

// gtest builds a new fixture for each case, so each has a TempDir of its own and the fixed file
// names can be reused.
class LosslessEncoder : public ::testing::TestWithParam<LosslessCase> {
 protected:
  test::TempDir dir_;
};

TEST_P(LosslessEncoder, DecodesToExactlyItsInput) {
  const LosslessCase& c = GetParam();
  // One format string serves both the input and the decoded output, which is what makes a
  // comparison byte by byte valid.
  const char* format = c.sample == PcmSample::S24 ? "s24le" : "s16le";
  const std::string pcm = Pcm(c.channels, 44100, 0.3, format, dir_);
  ASSERT_FALSE(pcm.empty());
  // Kept in a local so that it outlives the encode, which is handed only layout.get().
  ff::ChannelLayout layout(c.channels);
  const std::string out = dir_.File(std::string("out") + c.extension);
  FileEncoderSetup setup;
  setup.codec = c.codec;
  setup.muxer = c.muxer;
  ASSERT_TRUE(Encode(setup, {44100, layout.get(), c.sample}, pcm, out));
  const auto probed = test::Probe(out);
  EXPECT_EQ(probed.at("channels"), std::to_string(c.channels));
  EXPECT_EQ(probed.at("sample_rate"), "44100");
  // Comparing inside EXPECT_TRUE keeps gtest from printing both PCM strings on a failure. Equality
  // also covers the length, so a lost last frame or added padding fails too.
  EXPECT_TRUE(FfmpegPcm(out, format) == pcm) << "the samples differ";
}

// Twelve cases for each codec, eight of 16 bits and four of 24, make 24 in all.
std::vector<LosslessCase> LosslessCases() {
  std::vector<LosslessCase> cases;
  for (const auto& [codec, muxer, extension] :
       {std::tuple{"flac", "flac", ".flac"}, std::tuple{"alac", "ipod", ".m4a"}}) {
    for (int channels = 1; channels <= 8; ++channels)
      cases.push_back({codec, muxer, extension, channels, PcmSample::S16});
    // 24 bits run only for these channel counts; the loop above already covers every count from 1
    // to 8.
    for (int channels : {1, 2, 6, 8})
      cases.push_back({codec, muxer, extension, channels, PcmSample::S24});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Channels, LosslessEncoder, ::testing::ValuesIn(LosslessCases()),
                         [](const auto& p) {
                           // gtest wants unique names of letters, digits and underscores. Codec,
                           // channels and depth together give that, for example flac6x24.
                           return std::string(p.param.codec) + std::to_string(p.param.channels) +
                                  (p.param.sample == PcmSample::S24 ? "x24" : "x16");
                         });

FileEncoderSetup OpusSpec() {
  // Static storage keeps the table alive after the return, which a setup that merely refers to it
  // needs.
  static constexpr std::uint64_t kLayouts[] = {AV_CH_LAYOUT_MONO, AV_CH_LAYOUT_STEREO};
  FileEncoderSetup setup;
  setup.codec = "libopus";
  setup.muxer = "ogg";
  // Opus has no 44.1 kHz mode, so input at that rate must be resampled before it reaches the
  // encoder.
  setup.rate = 48000;
  setup.bitRate = 96000;
  setup.layouts = kLayouts;
  return setup;
}

TEST(OpusEncoder, Takes24BitsAsFloatAndKeepsTheLengthAt48kHz) {
  const test::TempDir dir;
  const std::string pcm = Pcm(2, 44100, 1.0, "s24le", dir);
  ff::ChannelLayout stereo(2);
  auto encoder = AudioFileEncoder::Open(OpusSpec(), {44100, stereo.get(), PcmSample::S24},
                                        dir.File("a.opus"), {});
  ASSERT_NE(encoder, nullptr);
  // Of the sample formats libopus takes, 16-bit integer and float, only float can carry a 24-bit
  // source without cutting it.
  EXPECT_EQ(encoder->codec().sample_fmt, AV_SAMPLE_FMT_FLT);
  ASSERT_TRUE(encoder->Write(pcm.data(), pcm.size()));
  ASSERT_TRUE(encoder->Close());
  EXPECT_EQ(test::Probe(dir.File("a.opus")).at("sample_rate"), "48000");
  // A second at 44.1 kHz is 48000 samples at 48 kHz once the pre-skip is dropped.
  EXPECT_EQ(FfmpegPcm(dir.File("a.opus"), "s16le").size(), 48000u * 2 * 2);
}

// 16 bits resampled to 16 bits would be dithered from a seed of the clock: the same source
// would give another output each time.
TEST(OpusEncoder, ResamplesSixteenBitsInFloatAndGivesTheSameOutputEveryTime) {
  const test::TempDir dir;
  const std::string pcm = Pcm(2, 44100, 1.0, "s16le", dir);
  ff::ChannelLayout stereo(2);
  // The decoded samples are compared and not the files, since container fields such as an Ogg
  // serial number need not match.
  std::string decoded[2];
  for (int i = 0; i < 2; ++i) {
    const std::string out = dir.File("a" + std::to_string(i) + ".opus");
    auto encoder =
        AudioFileEncoder::Open(OpusSpec(), {44100, stereo.get(), PcmSample::S16}, out, {});
    ASSERT_NE(encoder, nullptr);
    EXPECT_EQ(encoder->codec().sample_fmt, AV_SAMPLE_FMT_FLT);
    ASSERT_TRUE(encoder->Write(pcm.data(), pcm.size()));
    ASSERT_TRUE(encoder->Close());
    decoded[i] = FfmpegPcm(out, "f32le");
  }
  // Two decodes that both gave nothing would compare equal, so emptiness is ruled out first.
  EXPECT_FALSE(decoded[0].empty());
  EXPECT_TRUE(decoded[0] == decoded[1]) << "two encodings of one input differ";
}

// Each case spoils one thing in an otherwise usable request, so that a null result points to that
// one cause.
TEST(AudioFileEncoder, RefusesWhatItCannotWrite) {
  const test::TempDir dir;
  ff::ChannelLayout stereo(2);
  // FLAC holds at most eight channels, so nine is the first count it must refuse.
  ff::ChannelLayout nine(9);
  FileEncoderSetup flac;
  flac.codec = "flac";
  flac.muxer = "flac";
  EXPECT_EQ(AudioFileEncoder::Open(flac, {44100, nine.get(), PcmSample::S16}, dir.File("a"), {}),
            nullptr);
  EXPECT_EQ(AudioFileEncoder::Open(flac, {44100, stereo.get(), PcmSample::S16},
                                   dir.File("no/such/folder.flac"), {}),
            nullptr);
  FileEncoderSetup none = flac;
  none.codec = "no-such-encoder";
  EXPECT_EQ(AudioFileEncoder::Open(none, {44100, stereo.get(), PcmSample::S16}, dir.File("b"), {}),
            nullptr);
  // Opus by a table of two layouts: no third channel.
  ff::ChannelLayout three(3);
  // The input is already at the 48 kHz of OpusSpec, so the channel count is the only thing that
  // does not fit.
  EXPECT_EQ(
      AudioFileEncoder::Open(OpusSpec(), {48000, three.get(), PcmSample::S16}, dir.File("c"), {}),
      nullptr);
}

}  // namespace
}  // namespace sonvia
