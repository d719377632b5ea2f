#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "AudioLibrary.h"
#include "FfmpegTools.h"
#include "Files.h"
#include "PipelineTestSupport.h"
#include "TempDir.h"

namespace sonvia::bass {
namespace {

using test::PullAll;
using test::TempDir;
using test::TestData;
using test::Tone;

using Opener = HSTREAM (*)(bool, const char*, std::uint64_t, std::uint64_t, std::uint32_t);

enum class Length { kExact, kEstimate };

struct SourceCase {
  const char* name;
  const char* file;               // made by ffmpeg in a temp folder, or a testdata file
  std::vector<std::string> make;  // ffmpeg arguments; empty: file is in testdata
  Opener open;
  std::uint32_t rate;
  std::uint32_t chans;
  bool eightBit;
  Length length;
};

std::vector<std::string> With(std::vector<std::string> input, std::vector<std::string> more) {
  input.insert(input.end(), more.begin(), more.end());
  return input;
}

const std::string kSixChannels =
    "aevalsrc=sin(440*2*PI*t)|sin(550*2*PI*t)|sin(660*2*PI*t)|0.5*sin(110*2*PI*t)|"
    "sin(880*2*PI*t)|sin(990*2*PI*t):s=48000:d=1";

const std::vector<SourceCase> kSources = {
    {"Mp3Stereo", "a.mp3", With(Tone(440, 44100, 1.5), {"-ac", "2", "-c:a", "libmp3lame"}),
     BASS_StreamCreateFile, 44100, 2, false, Length::kEstimate},
    {"Mp3MonoNoXing", "b.mp3",
     With(Tone(440, 22050, 1.5), {"-c:a", "libmp3lame", "-write_xing", "0"}), BASS_StreamCreateFile,
     22050, 1, false, Length::kEstimate},
    {"Mp2", "a.mp2", With(Tone(440, 48000, 1.5), {"-ac", "2", "-c:a", "mp2"}),
     BASS_StreamCreateFile, 48000, 2, false, Length::kEstimate},
    {"Mp1Stereo",
     "mp1-mpeg1-44k.mp1",
     {},
     BASS_StreamCreateFile,
     44100,
     2,
     false,
     Length::kEstimate},
    {"Mp1Mono",
     "mp1-iso-fl4-mono32k.mp1",
     {},
     BASS_StreamCreateFile,
     32000,
     1,
     false,
     Length::kEstimate},
    {"WavS16", "a.wav", With(Tone(440, 44100, 1.5), {"-ac", "2"}), BASS_StreamCreateFile, 44100, 2,
     false, Length::kExact},
    {"WavU8Mono", "u8.wav", With(Tone(440, 22050, 1), {"-c:a", "pcm_u8"}), BASS_StreamCreateFile,
     22050, 1, true, Length::kExact},
    {"WavSixChannels",
     "six.wav",
     {"-f", "lavfi", "-i", kSixChannels},
     BASS_StreamCreateFile,
     48000,
     6,
     false,
     Length::kExact},
    {"AiffS16", "a.aiff", With(Tone(440, 48000, 1), {"-ac", "2", "-c:a", "pcm_s16be"}),
     BASS_StreamCreateFile, 48000, 2, false, Length::kExact},
    {"AiffS8", "s8.aiff", With(Tone(440, 11025, 1), {"-c:a", "pcm_s8"}), BASS_StreamCreateFile,
     11025, 1, true, Length::kExact},
    {"Ogg", "a.ogg", With(Tone(440, 44100, 1.5), {"-ac", "2", "-c:a", "libvorbis"}),
     BASS_StreamCreateFile, 44100, 2, false, Length::kExact},
    {"WmaV2", "a.wma", With(Tone(440, 44100, 1.5), {"-ac", "2", "-c:a", "wmav2"}),
     BASS_WMA_StreamCreateFile, 44100, 2, false, Length::kEstimate},
    {"WmaPro",
     "wma-pro-cd-ecd.wma",
     {},
     BASS_WMA_StreamCreateFile,
     44100,
     2,
     false,
     Length::kEstimate},
    {"AacAdts", "a.aac", With(Tone(440, 44100, 1.5), {"-ac", "2", "-c:a", "aac", "-f", "adts"}),
     BASS_AAC_StreamCreateFile, 44100, 2, false, Length::kEstimate},
    {"Mp4", "a.mp4", With(Tone(440, 44100, 1.5), {"-ac", "2", "-c:a", "aac"}),
     BASS_MP4_StreamCreateFile, 44100, 2, false, Length::kEstimate},
    {"M4aMono", "a.m4a", With(Tone(440, 32000, 1.5), {"-c:a", "aac"}), BASS_MP4_StreamCreateFile,
     32000, 1, false, Length::kEstimate},
    {"Flac", "a.flac", With(Tone(440, 44100, 1.5), {"-ac", "2"}), BASS_FLAC_StreamCreateFile, 44100,
     2, false, Length::kExact},
    {"FlacSixChannels",
     "six.flac",
     {"-f", "lavfi", "-i", kSixChannels},
     BASS_FLAC_StreamCreateFile,
     48000,
     6,
     false,
     Length::kExact},
    {"Flac96k", "hi.flac", Tone(1000, 96000, 1), BASS_FLAC_StreamCreateFile, 96000, 1, false,
     Length::kExact},
    {"MpcSv7", "mpc-sv7-apev2.mpc", {}, BASS_MPC_StreamCreateFile, 44100, 2, false, Length::kExact},
    {"MpcSv7Short",
     "mpc-sv7-click-notags.mpc",
     {},
     BASS_MPC_StreamCreateFile,
     44100,
     2,
     false,
     Length::kEstimate},
    {"ApeMono",
     "ape-399-apev2.ape",
     {},
     BASS_APE_StreamCreateFile,
     44100,
     1,
     false,
     Length::kExact},
    {"ApeStereo",
     "ape-399-notags.ape",
     {},
     BASS_APE_StreamCreateFile,
     44100,
     2,
     false,
     Length::kExact},
};

void PrintTo(const SourceCase& c, std::ostream* os) {
  *os << c.name;
}

class DecodeSourceTest : public ::testing::TestWithParam<SourceCase> {
 protected:
  std::string Source() {
    const SourceCase& c = GetParam();
    if (c.make.empty()) return TestData(c.file);
    const std::string path = dir_.File(c.file);
    EXPECT_TRUE(test::Ffmpeg(c.make, path)) << "ffmpeg could not make " << c.file;
    return path;
  }
  TempDir dir_;
};

TEST_P(DecodeSourceTest, DeliversFfmpegsPcmWithFormatAndLength) {
  const SourceCase& c = GetParam();
  const std::string path = Source();
  const std::string expected = test::FfmpegPcm(path, c.eightBit ? "u8" : "s16le");
  ASSERT_FALSE(expected.empty()) << "ffmpeg decodes nothing from " << path;

  const HSTREAM stream = c.open(false, path.c_str(), 0, 0, kStreamDecode);
  ASSERT_NE(stream, 0U) << path;
  ChannelInfo info;
  ASSERT_TRUE(BASS_ChannelGetInfo(stream, &info));
  EXPECT_EQ(info.freq, c.rate);
  EXPECT_EQ(info.chans, c.chans);
  EXPECT_EQ(info.flags, c.eightBit ? kSample8Bits : 0U);
  std::uint32_t rate = 0;
  float volume = 0;
  ASSERT_TRUE(BASS_ChannelGetAttributes(stream, &rate, &volume, nullptr));
  EXPECT_EQ(rate, c.rate);
  EXPECT_EQ(BASS_ChannelGetPosition(stream), 0U);
  const std::uint64_t length = BASS_ChannelGetLength(stream);

  const test::Pulled pulled = PullAll(stream);
  EXPECT_TRUE(pulled.ok) << "a short block before the end";
  EXPECT_EQ(pulled.bytes.size(), expected.size());
  EXPECT_TRUE(pulled.bytes == expected) << "decoded bytes differ from ffmpeg's";
  EXPECT_EQ(BASS_ChannelGetPosition(stream), pulled.bytes.size());
  EXPECT_EQ(BASS_ChannelIsActive(stream), 0U);
  EXPECT_FALSE(BASS_ChannelFailed(stream));
  if (c.length == Length::kExact) {
    EXPECT_EQ(length, pulled.bytes.size());
  } else {
    EXPECT_NEAR(static_cast<double>(length), static_cast<double>(pulled.bytes.size()),
                0.1 * static_cast<double>(pulled.bytes.size()));
  }
  EXPECT_EQ(BASS_ChannelGetData(stream, nullptr, 0), 0);
  EXPECT_TRUE(BASS_StreamFree(stream));
}

INSTANTIATE_TEST_SUITE_P(Sources, DecodeSourceTest, ::testing::ValuesIn(kSources),
                         [](const auto& p) { return std::string(p.param.name); });

class DecodeTest : public ::testing::Test {
 protected:
  std::string MakeFlac(const std::string& name, std::vector<std::string> input) {
    const std::string path = dir_.File(name);
    EXPECT_TRUE(test::Ffmpeg(input, path)) << name;
    return path;
  }
  TempDir dir_;
};

TEST_F(DecodeTest, InitFindsEveryDecoder) {
  EXPECT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
}

TEST_F(DecodeTest, EveryOpenerTakesEverySourceType) {
  const std::string flac = MakeFlac("x.flac", Tone(440, 44100, 0.5));
  const std::string mp3 = dir_.File("x.mp3");
  ASSERT_TRUE(test::Ffmpeg(With(Tone(440, 44100, 0.5), {"-c:a", "libmp3lame"}), mp3));
  for (Opener open : {BASS_StreamCreateFile, BASS_WMA_StreamCreateFile, BASS_AAC_StreamCreateFile,
                      BASS_MP4_StreamCreateFile, BASS_FLAC_StreamCreateFile,
                      BASS_MPC_StreamCreateFile, BASS_APE_StreamCreateFile}) {
    for (const std::string& path : {flac, mp3, TestData("ape-399-apev2.ape")}) {
      const HSTREAM stream = open(false, path.c_str(), 0, 0, kStreamDecode);
      ASSERT_NE(stream, 0U) << path;
      EXPECT_EQ(PullAll(stream).bytes, test::FfmpegPcm(path, "s16le")) << path;
      BASS_StreamFree(stream);
    }
  }
}

TEST_F(DecodeTest, OpensPathsWithUnusualCharactersAsGiven) {
  const std::string source = MakeFlac("plain.flac", Tone(440, 44100, 0.3));
  const std::string expected = test::FfmpegPcm(source, "s16le");
  ASSERT_FALSE(expected.empty());
  const std::filesystem::path odd = std::filesystem::path(dir_.path()) / "Ordner mit Ä #1";
  std::filesystem::create_directory(odd);
  const char* kNames[] = {"Grüße – «ß» 'x' \"y\".flac", "http:not-a-url.flac", "a%20b?c*.flac",
                          "file:twice.flac"};
  for (const char* name : kNames) {
    const std::string path = (odd / name).string();
    std::filesystem::copy_file(source, path);
    const HSTREAM stream = BASS_FLAC_StreamCreateFile(false, path.c_str(), 0, 0, kStreamDecode);
    ASSERT_NE(stream, 0U) << path;
    EXPECT_EQ(PullAll(stream).bytes, expected) << path;
    BASS_StreamFree(stream);
  }
  // A relative name whose first part looks like a protocol.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(odd);
  const HSTREAM relative = BASS_StreamCreateFile(false, "http:not-a-url.flac", 0, 0, kStreamDecode);
  std::filesystem::current_path(before);
  ASSERT_NE(relative, 0U);
  EXPECT_EQ(PullAll(relative).bytes, expected);
  BASS_StreamFree(relative);
}

TEST_F(DecodeTest, LeftoversCarryAcrossUnevenBlockSizes) {
  const std::string path = MakeFlac("six.flac", {"-f", "lavfi", "-i", kSixChannels});
  const std::string expected = test::FfmpegPcm(path, "s16le");
  const HSTREAM stream = BASS_FLAC_StreamCreateFile(false, path.c_str(), 0, 0, kStreamDecode);
  ASSERT_NE(stream, 0U);
  const std::uint32_t kSizes[] = {1, 3, 7, 4095, 10000, 65536, 11};
  std::string got;
  std::string block(65536, '\0');
  for (std::size_t i = 0; BASS_ChannelIsActive(stream) != 0 && i < 100000; ++i) {
    const std::uint32_t size = kSizes[i % std::size(kSizes)];
    const std::int32_t n = BASS_ChannelGetData(stream, block.data(), size);
    ASSERT_GE(n, 0);
    if (static_cast<std::uint32_t>(n) < size) {
      EXPECT_EQ(BASS_ChannelIsActive(stream), 0U);
    }
    got.append(block.data(), static_cast<std::size_t>(n));
    EXPECT_EQ(BASS_ChannelGetPosition(stream), got.size());
  }
  EXPECT_TRUE(got == expected);
  EXPECT_EQ(BASS_ChannelGetData(stream, block.data(), 100), 0);
  BASS_StreamFree(stream);
}

TEST_F(DecodeTest, EmptyWavIsAStreamWithoutData) {
  const std::string path = dir_.File("empty.wav");
  ASSERT_TRUE(test::Ffmpeg(With(Tone(440, 44100, 1), {"-t", "0"}), path));
  const HSTREAM stream = BASS_StreamCreateFile(false, path.c_str(), 0, 0, kStreamDecode);
  ASSERT_NE(stream, 0U);
  EXPECT_EQ(BASS_ChannelIsActive(stream), 0U);
  EXPECT_EQ(PullAll(stream).bytes.size(), 0U);
  EXPECT_FALSE(BASS_ChannelFailed(stream));
  BASS_StreamFree(stream);
}

TEST_F(DecodeTest, InvalidHandlesAndArgumentsAreRefused) {
  char buffer[16];
  ChannelInfo info;
  EXPECT_EQ(BASS_ChannelIsActive(0), 0U);
  EXPECT_EQ(BASS_ChannelGetData(0, buffer, sizeof buffer), -1);
  EXPECT_FALSE(BASS_ChannelGetInfo(0, &info));
  EXPECT_FALSE(BASS_StreamFree(0));
  EXPECT_EQ(BASS_StreamCreateFile(false, dir_.File("missing.mp3").c_str(), 0, 0, kStreamDecode),
            0U);
  EXPECT_EQ(BASS_StreamCreateFile(false, nullptr, 0, 0, kStreamDecode), 0U);

  const std::string path = MakeFlac("x.flac", Tone(440, 8000, 0.2));
  EXPECT_EQ(BASS_FLAC_StreamCreateFile(false, path.c_str(), 0, 0, 0), 0U) << "not decode-only";
  EXPECT_EQ(BASS_FLAC_StreamCreateFile(true, path.c_str(), 0, 0, kStreamDecode), 0U);
  const HSTREAM stream = BASS_FLAC_StreamCreateFile(false, path.c_str(), 0, 0, kStreamDecode);
  ASSERT_NE(stream, 0U);
  EXPECT_FALSE(BASS_ChannelGetInfo(stream, nullptr));
  EXPECT_EQ(BASS_ChannelGetData(stream, nullptr, 10), -1);
  EXPECT_TRUE(BASS_StreamFree(stream));
  EXPECT_EQ(BASS_ChannelGetData(stream, buffer, sizeof buffer), -1) << "freed handle";
  EXPECT_FALSE(BASS_StreamFree(stream));
}

TEST_F(DecodeTest, FreeReleasesEveryStream) {
  const std::string path = MakeFlac("x.flac", Tone(440, 8000, 0.2));
  const HSTREAM a = BASS_FLAC_StreamCreateFile(false, path.c_str(), 0, 0, kStreamDecode);
  const HSTREAM b = BASS_FLAC_StreamCreateFile(false, path.c_str(), 0, 0, kStreamDecode);
  ASSERT_NE(a, 0U);
  ASSERT_NE(b, 0U);
  EXPECT_NE(a, b);
  EXPECT_TRUE(BASS_Free());
  EXPECT_EQ(BASS_ChannelIsActive(a), 0U);
  EXPECT_FALSE(BASS_StreamFree(b));
}

// Damage: a read or decode error that ends the stream is a failure; a damaged stretch the
// decoder skips and continues past is not.
struct DamageCase {
  const char* name;
  const char* file;
  std::vector<std::string> codec;
  bool truncate;  // cut inside the sound; otherwise overwrite bytes in the middle
  bool failed;
};

const std::vector<DamageCase> kDamage = {
    {"Mp3GarbageInTheMiddle", "m.mp3", {"-c:a", "libmp3lame"}, false, false},
    {"FlacGarbageInTheMiddle", "m.flac", {}, false, false},
    {"FlacCutInsideAFrame", "c.flac", {}, true, true},
};

void PrintTo(const DamageCase& c, std::ostream* os) {
  *os << c.name;
}

class DamagedSourceTest : public ::testing::TestWithParam<DamageCase> {
 protected:
  TempDir dir_;
};

TEST_P(DamagedSourceTest, FailsOnlyWhenTheDamageEndsTheStream) {
  const DamageCase& c = GetParam();
  const std::string path = dir_.File(c.file);
  ASSERT_TRUE(test::Ffmpeg(With(Tone(440, 44100, 2), c.codec), path));
  const std::string whole = test::FfmpegPcm(path, "s16le");
  std::string bytes = test::ReadText(path);
  ASSERT_GT(bytes.size(), 10000U);
  if (c.truncate) {
    bytes.resize(bytes.size() / 2 + 77);
  } else {
    for (std::size_t i = bytes.size() / 3; i < bytes.size() / 3 + 600; ++i) {
      bytes[i] = static_cast<char>((i * 37) & 0xFF);
    }
  }
  test::WriteFile(path, bytes);

  const HSTREAM stream = BASS_StreamCreateFile(false, path.c_str(), 0, 0, kStreamDecode);
  ASSERT_NE(stream, 0U);
  const test::Pulled pulled = PullAll(stream);
  EXPECT_EQ(BASS_ChannelIsActive(stream), 0U);
  EXPECT_EQ(BASS_ChannelFailed(stream), c.failed);
  if (!c.failed) {
    EXPECT_GT(pulled.bytes.size(), whole.size() * 8 / 10);
  }
  BASS_StreamFree(stream);
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedSourceTest, ::testing::ValuesIn(kDamage),
                         [](const auto& p) { return std::string(p.param.name); });

class BrokenFixtureTest : public ::testing::TestWithParam<const char*> {};

TEST_P(BrokenFixtureTest, GivesNoHandleOrAFailedEnd) {
  const std::string path = TestData(GetParam());
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  const HSTREAM stream = BASS_StreamCreateFile(false, path.c_str(), 0, 0, kStreamDecode);
  if (stream == 0) return;
  PullAll(stream);
  EXPECT_EQ(BASS_ChannelIsActive(stream), 0U);
  EXPECT_TRUE(BASS_ChannelFailed(stream));
  BASS_StreamFree(stream);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BrokenFixtureTest,
                         ::testing::Values("broken-crc-mismatch.ogg", "broken-empty-0byte.mp3",
                                           "broken-id3v22-truncated-audio.mp3",
                                           "broken-id3v24-size-exceeds-file.mp3",
                                           "broken-invalid-object-size.wma", "broken-segfault.mpc",
                                           "broken-segfault.wav", "broken-too-short-block.flac",
                                           "broken-truncated-64bit.mp4", "broken-zerodiv.ape"),
                         [](const auto& p) {
                           std::string name = p.param;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace sonvia::bass
