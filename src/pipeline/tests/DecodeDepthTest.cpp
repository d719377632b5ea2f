// What a decode stream delivers of sources with more or fewer than 16 bits, by the depth its
// writer asks for, and how a source that changes its format mid-stream ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "DecodeStream.h"
#include "FfmpegTools.h"
#include "Files.h"
#include "TempDir.h"

namespace sonvia {
namespace {

using test::Ffmpeg;
using test::FfmpegPcm;

// Takes the input by value and extends that copy, so shared lists such as kStereo stay as they
// are. Appending matters: ffmpeg reads options after the input as options of the output.
std::vector<std::string> With(std::vector<std::string> input, std::vector<std::string> more) {
  input.insert(input.end(), more.begin(), more.end());
  return input;
}

// Reads until the stream is no longer active, which happens at the end as well as on an error;
// callers tell the two apart with failed(). Blocks of 10000 bytes are no multiple of a 24-bit
// stereo frame (1666 frames and 4 bytes), so such frames get split between reads.
std::string PullAll(DecodeStream& stream) {
  std::string bytes;
  std::vector<std::uint8_t> block(10000);
  while (stream.active()) {
    const std::size_t n = stream.Read(block.data(), block.size());
    bytes.append(reinterpret_cast<const char*>(block.data()), n);
  }
  return bytes;
}

// One source and one requested depth, with the sample format that must come out.
struct DepthCase {
  const char* name;
  const char* file;
  std::vector<std::string> make;  // ffmpeg arguments
  SampleDepth depth;
  PcmSample sample;
  const char* same;  // the ffmpeg tool's format that gives the same bytes; null: dithered S16
};
void PrintTo(const DepthCase& c, std::ostream* os) {
  *os << c.name;
}

// The lists below and kCases are built from this one. Within a file such objects are initialised
// in the order of their definitions, so it has to stay first.
const std::vector<std::string> kStereo = test::ChannelTones(2, 48000, 0.5);
// ffmpeg's FLAC encoder has no 24-bit sample format; given s32 it writes 24-bit FLAC.
const auto kFlac24 = With(kStereo, {"-c:a", "flac", "-sample_fmt", "s32"});
const auto kWav24 = With(kStereo, {"-c:a", "pcm_s24le"});
const auto kWav32 = With(kStereo, {"-c:a", "pcm_s32le"});
const auto kWavFloat = With(kStereo, {"-c:a", "pcm_f32le"});
const auto kWav16 = With(kStereo, {"-c:a", "pcm_s16le"});
const auto kWav8 = With(kStereo, {"-c:a", "pcm_u8"});
const auto kMp3 = With(kStereo, {"-c:a", "libmp3lame"});

using D = SampleDepth;
using P = PcmSample;
// Cd brings deeper sources down to 16 bits but leaves 8 bits alone. Lossless takes integers of 16
// or 24 bits, so 8 bits are widened, and float sources such as the decoded MP3 are dithered to 16.
// Full keeps float and 8 bits; 32-bit integers come out as 24.
const DepthCase kCases[] = {
    {"Flac24ForTheWavWriter", "a.flac", kFlac24, D::Cd, P::S16, "s16le"},
    {"Flac24ForLossless", "a.flac", kFlac24, D::Lossless, P::S24, "s24le"},
    {"Flac24ForLossy", "a.flac", kFlac24, D::Full, P::S24, "s24le"},
    {"Wav24ForLossless", "a.wav", kWav24, D::Lossless, P::S24, "s24le"},
    {"Wav32ForLossyKeepsItsTop24Bits", "a.wav", kWav32, D::Full, P::S24, "s24le"},
    {"FloatWavForLossy", "a.wav", kWavFloat, D::Full, P::F32, "f32le"},
    {"FloatWavForLosslessIsDithered", "a.wav", kWavFloat, D::Lossless, P::S16, nullptr},
    {"Mp3ForTheWavWriter", "a.mp3", kMp3, D::Cd, P::S16, "s16le"},
    {"Mp3ForLossy", "a.mp3", kMp3, D::Full, P::F32, "f32le"},
    {"Mp3ForLosslessIsDithered", "a.mp3", kMp3, D::Lossless, P::S16, nullptr},
    {"Wav16ForLossless", "a.wav", kWav16, D::Lossless, P::S16, "s16le"},
    {"Wav16ForLossy", "a.wav", kWav16, D::Full, P::S16, "s16le"},
    {"Wav8ForTheWavWriter", "a.wav", kWav8, D::Cd, P::U8, "u8"},
    {"Wav8ForLossless", "a.wav", kWav8, D::Lossless, P::S16, "s16le"},
    {"Wav8ForLossy", "a.wav", kWav8, D::Full, P::U8, "u8"},
};

class DecodeDepth : public ::testing::TestWithParam<DepthCase> {
 protected:
  test::TempDir dir_;
};

TEST_P(DecodeDepth, DeliversTheSamplesItsWriterKeeps) {
  const DepthCase& c = GetParam();
  const std::string source = dir_.File(c.file);
  ASSERT_TRUE(Ffmpeg(c.make, source));
  const auto stream = DecodeStream::Open(source, {0, 0, c.depth, false}).stream;
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->sample(), c.sample);
  // The two accessors must agree: S24 means three bytes and so 24 bits.
  EXPECT_EQ(stream->bitsPerSample(), 8 * BytesOf(c.sample));
  const std::string pcm = PullAll(*stream);
  EXPECT_FALSE(stream->failed());
  // The position counts delivered bytes, not frames.
  EXPECT_EQ(stream->position(), pcm.size());
  if (c.same != nullptr) {
    EXPECT_TRUE(pcm == FfmpegPcm(source, c.same)) << "not what ffmpeg decodes as " << c.same;
    return;
  }
  // Triangular dither: a sample or two away from plain rounding, and never exactly it.
  const std::string rounded = FfmpegPcm(source, "s16le");
  // Must stop the test on a mismatch, because the loop below indexes both strings by the length of
  // pcm.
  ASSERT_EQ(pcm.size(), rounded.size());
  EXPECT_TRUE(pcm != rounded) << "not dithered";
  int largest = 0;
  for (std::size_t i = 0; i + 1 < pcm.size(); i += 2) {
    // Joins two little-endian bytes into a signed sample. The casts to uint8_t keep a negative
    // char from spreading its sign over the high byte: 0xFF 0xFF becomes 0xFFFF, which is -1.
    const auto at = [](const std::string& s, std::size_t k) {
      return static_cast<std::int16_t>(static_cast<std::uint8_t>(s[k]) |
                                       static_cast<std::uint8_t>(s[k + 1]) << 8);
    };
    // The subtraction is done in int, so even -32768 against 32767 does not overflow.
    largest = std::max(largest, std::abs(at(pcm, i) - at(rounded, i)));
  }
  // Triangular dither adds up to one step either way, and the two roundings at most half a step
  // each, so 2 is the bound.
  EXPECT_LE(largest, 2);
}

INSTANTIATE_TEST_SUITE_P(Sources, DecodeDepth, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// An MP3 of 44.1 kHz followed by one of 32 kHz: the decoder's frames change their rate.
class FormatChange : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [name, rate] : {std::pair{"a.mp3", 44100}, std::pair{"b.mp3", 32000}}) {
      // Without a Xing frame and an ID3v2 tag each file is plain MPEG frames, so the join puts no
      // header or tag between the two sounds.
      ASSERT_TRUE(Ffmpeg(With(test::Tone(440, rate, 1),
                              {"-c:a", "libmp3lame", "-write_xing", "0", "-id3v2_version", "0"}),
                         dir_.File(name)));
    }
    // MPEG audio frames each carry their own header, so two files can be joined byte by byte and
    // still decode as one.
    ASSERT_TRUE(test::WriteFile(
        source_, test::ReadText(dir_.File("a.mp3")) + test::ReadText(dir_.File("b.mp3"))));
  }
  test::TempDir dir_;
  // Its initialiser uses dir_, so dir_ has to be declared before it.
  std::string source_ = dir_.File("ab.mp3");
};

TEST_F(FormatChange, EndsAFixedFormatStreamAsFailed) {
  // The last argument asks for a fixed format; the next test opens the same file without it.
  const auto stream = DecodeStream::Open(source_, {0, 0, SampleDepth::Lossless, true}).stream;
  ASSERT_NE(stream, nullptr);
  const std::string pcm = PullAll(*stream);
  EXPECT_TRUE(stream->failed());
  EXPECT_TRUE(stream->formatChanged());
  EXPECT_LT(pcm.size(), 44100u * 4);  // no more than the first second
}

TEST_F(FormatChange, IsResampledToTheStreamsRateOtherwise) {
  const auto stream = DecodeStream::Open(source_, {0, 0, SampleDepth::Full, false}).stream;
  ASSERT_NE(stream, nullptr);
  const std::string pcm = PullAll(*stream);
  EXPECT_FALSE(stream->failed());
  EXPECT_FALSE(stream->formatChanged());
  const double frameBytes = stream->channels() * stream->bitsPerSample() / 8.0;
  // Both seconds must come out at the stream's one rate. Unresampled, the 32000 samples of the
  // second part would last only 0.73 s at 44.1 kHz, about 1.73 s in all and well outside the
  // tolerance, which leaves room for the encoder's padding.
  EXPECT_NEAR(static_cast<double>(pcm.size()) / frameBytes / stream->rate(), 2.0, 0.1);
}

}  // namespace
}  // namespace sonvia
