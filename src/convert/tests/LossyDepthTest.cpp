// A source of more than 16 bits keeps them on its way into every lossy encoder: the encoder
// programs read 24-bit or float WAV on their standard input, the in-process encoders take them
// as they are, and an encoder of 16-bit samples (MP2) gets them dithered. Cut to 16 bits on
// the way, a quiet 24-bit source would encode exactly as its 16-bit copy does.
#include "Convert.h"
#include "CoreFixture.h"
#include "FfmpegTools.h"
#include "Files.h"

namespace sonvia::convert::test {
namespace {

using sonvia::test::Ffmpeg;
using sonvia::test::FfmpegPcm;

const TagTexts kTags{"Künstlerin", "Grüße", "Straße", "Rock", "2006", "3"};

// A quiet tone in a little noise: most of its detail lies below 16 bits.
const std::vector<std::string> kQuiet = {
    "-f", "lavfi", "-i",
    "aevalsrc=exprs=0.002*sin(440*2*PI*t)+0.0002*random(0)|0.002*sin(660*2*PI*t)+0.0002*random(1)"
    ":s=48000:d=1"};

struct Capture {
  const char* program;  // the encoder program the format starts
  OutputFormat format;
  const char* extension;
};
void PrintTo(const Capture& c, std::ostream* os) {
  *os << c.program;
}

class EncoderInput : public CoreTest, public ::testing::WithParamInterface<Capture> {
 protected:
  // The WAV stream the format's encoder program is given for source.
  std::string Captured(const std::string& source) {
    const Capture& c = GetParam();
    const std::string captured = stubs_.File("input.wav");
    WriteStub(c.program, "cat > '" + captured + "'\n");
    UseStubs();
    ConversionProgress progress;
    Conversion conversion = MakeConversion(c.format, Usual(), source,
                                           dir_.File(std::string("out") + c.extension), kTags);
    conversion.decoderThreads = 1;  // no frame threads racing inside FFmpeg under the sanitizer
    static_cast<void>(Convert(conversion, progress, {}));
    return sonvia::test::ReadText(captured);
  }
  static unsigned Le16(const std::string& b, std::size_t at) {
    return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8;
  }
};

TEST_P(EncoderInput, Gets24BitSamplesOfA24BitSource) {
  const std::string source = dir_.File("quiet.flac");
  std::vector<std::string> args = kQuiet;
  args.insert(args.end(), {"-c:a", "flac", "-sample_fmt", "s32"});
  ASSERT_TRUE(Ffmpeg(args, source));
  const std::string wav = Captured(source);
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(Le16(wav, 20), 1u) << "PCM";
  EXPECT_EQ(Le16(wav, 34), 24u) << "bits per sample";
  EXPECT_TRUE(wav.substr(44) == FfmpegPcm(source, "s24le")) << "not the source's samples";
}

TEST_P(EncoderInput, GetsFloatSamplesOfALossySource) {
  const std::string source = dir_.File("a.ogg");
  std::vector<std::string> args = kQuiet;
  args.insert(args.end(), {"-c:a", "libvorbis"});
  ASSERT_TRUE(Ffmpeg(args, source));
  const std::string wav = Captured(source);
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(Le16(wav, 20), 3u) << "IEEE float";
  EXPECT_EQ(Le16(wav, 34), 32u) << "bits per sample";
  EXPECT_TRUE(wav.substr(44) == FfmpegPcm(source, "f32le")) << "not the source's samples";
}

INSTANTIATE_TEST_SUITE_P(Programs, EncoderInput,
                         ::testing::Values(Capture{"lame", OutputFormat::Mp3, ".mp3"},
                                           Capture{"oggenc", OutputFormat::Ogg, ".ogg"},
                                           Capture{"faac", OutputFormat::Aac, ".m4a"},
                                           Capture{"sonvia-mp2", OutputFormat::Mp2, ".mp2"}),
                         [](const auto& p) {
                           std::string name = p.param.program;
                           std::erase(name, '-');
                           return name;
                         });

struct LossyFormat {
  const char* name;
  OutputFormat format;
  const char* extension;
};
void PrintTo(const LossyFormat& f, std::ostream* os) {
  *os << f.name;
}

class QuietSource : public CoreTest, public ::testing::WithParamInterface<LossyFormat> {};

// The real encoders, in-process ones included: what they make of the 24-bit source is not what
// they make of its 16-bit copy.
TEST_P(QuietSource, EncodesOtherwiseThanItsCopyCutTo16Bits) {
  const LossyFormat& f = GetParam();
  const std::string source24 = dir_.File("quiet24.flac");
  const std::string source16 = dir_.File("quiet16.flac");
  std::vector<std::string> args = kQuiet;
  args.insert(args.end(), {"-c:a", "flac", "-sample_fmt", "s32"});
  ASSERT_TRUE(Ffmpeg(args, source24));
  ASSERT_TRUE(Ffmpeg({"-i", source24, "-c:a", "flac", "-sample_fmt", "s16"}, source16));
  std::string decoded[2];
  for (int i = 0; i < 2; ++i) {
    const std::string output = dir_.File(std::string(i == 0 ? "o24" : "o16") + f.extension);
    ConversionProgress progress;
    Conversion conversion =
        MakeConversion(f.format, Usual(), i == 0 ? source24 : source16, output, kTags);
    conversion.decoderThreads = 1;  // no frame threads racing inside FFmpeg under the sanitizer
    const ConversionResult result = Convert(conversion, progress, {});
    ASSERT_EQ(result.outcome, Outcome::Converted) << result.reason;
    decoded[i] = FfmpegPcm(output, "f32le");
    ASSERT_FALSE(decoded[i].empty());
  }
  EXPECT_TRUE(decoded[0] != decoded[1]) << "the same as from the 16-bit copy";
}

INSTANTIATE_TEST_SUITE_P(Formats, QuietSource,
                         ::testing::Values(LossyFormat{"Mp3", OutputFormat::Mp3, ".mp3"},
                                           LossyFormat{"Ogg", OutputFormat::Ogg, ".ogg"},
                                           LossyFormat{"Aac", OutputFormat::Aac, ".m4a"},
                                           LossyFormat{"Mp2", OutputFormat::Mp2, ".mp2"},
                                           LossyFormat{"Wma", OutputFormat::Wma, ".wma"},
                                           LossyFormat{"Opus", OutputFormat::Opus, ".opus"}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace sonvia::convert::test
