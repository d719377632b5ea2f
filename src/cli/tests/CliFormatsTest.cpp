// sonvia-convert into FLAC, Opus and ALAC: every source type, with the options of their own.
#include <gtest/gtest.h>

#include <filesystem>

#include "CliFixture.h"

namespace sonvia::cli::test {
namespace {

namespace fs = std::filesystem;
using sonvia::test::FfmpegPcm;
using sonvia::test::Probe;

// The twelve source types: made with ffmpeg, or real files where ffmpeg writes none.
struct SourceType {
  const char* name;
  // A name here is copied from the app folder of the test data; without one, Tone makes the file
  // with the codec arguments below.
  const char* fixture;
  std::vector<std::string> codec;
};
const SourceType kSources[] = {
    {"s_mp3.mp3", "", {"-c:a", "libmp3lame"}},
    {"s_wav.wav", "", {"-c:a", "pcm_s16le"}},
    {"s_ogg.ogg", "", {"-c:a", "libvorbis"}},
    {"s_mp2.mp2", "", {"-c:a", "mp2"}},
    {"s_mp1.mp1", "mp1-mpeg1-44k.mp1", {}},
    {"s_aiff.aiff", "", {"-c:a", "pcm_s16be"}},
    {"s_wma.wma", "", {"-c:a", "wmav2"}},
    {"s_aac.aac", "", {"-c:a", "aac"}},
    {"s_mp4.mp4", "", {"-c:a", "aac"}},
    {"s_flac.flac", "", {"-c:a", "flac"}},
    {"s_mpc.mpc", "mpc-sv7-click-notags.mpc", {}},
    {"s_ape.ape", "ape-399-notags.ape", {}},
};

// The extension is what the output must end in, the codec what Probe must report: ALAC is looked
// for in an .m4a file.
struct Target {
  const char* format;
  const char* extension;
  const char* codec;
};

TEST_F(CliTest, EverySourceTypeConvertsIntoEachNewFormat) {
  std::vector<std::string> sources;
  for (const SourceType& s : kSources) {
    const std::string path = Path(std::string("in/") + s.name);
    if (*s.fixture) {
      // copy_file makes no folders, so the first copied source needs this one to exist.
      fs::create_directories(Path("in"));
      fs::copy_file(std::string(SONVIA_TESTDATA_DIR "/app/") + s.fixture, path);
    } else {
      Tone(std::string("in/") + s.name, 1.0, s.codec);
    }
    sources.push_back(path);
  }
  for (const Target& t : {Target{"flac", ".flac", "flac"}, Target{"opus", ".opus", "opus"},
                          Target{"alac", ".m4a", "alac"}}) {
    SCOPED_TRACE(t.format);
    const std::string out = MakeDir(std::string("out-") + t.format);
    // --keep-names makes the output name predictable: the source's stem plus the target's
    // extension. All sources land in one folder, so their stems must differ, as s_mp3 and s_wav
    // do.
    const RunResult r = Convert({"-f", t.format, "--keep-names", "-o", out, "-j", "0", "in"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    for (const SourceType& s : kSources) {
      const std::string stem = fs::path(s.name).stem().string();
      const std::string output = out + "/" + stem + t.extension;
      ASSERT_TRUE(fs::exists(output)) << output;
      EXPECT_EQ(Probe(output)["codec_name"], t.codec) << output;
    }
  }
  // The lossless outputs hold the WAV source's samples.
  EXPECT_TRUE(FfmpegPcm(Path("out-flac/s_wav.flac"), "s16le") ==
              FfmpegPcm(Path("in/s_wav.wav"), "s16le"));
  EXPECT_TRUE(FfmpegPcm(Path("out-alac/s_wav.m4a"), "s16le") ==
              FfmpegPcm(Path("in/s_wav.wav"), "s16le"));
}

TEST_F(CliTest, FlacLevelAndOpusBitrateAndModeReachTheEncoders) {
  std::vector<std::string> noise = {"-f", "lavfi", "-i", "anoisesrc=d=3:c=pink:a=0.3", "-ac", "2"};
  ASSERT_TRUE(sonvia::test::Ffmpeg(noise, Path("noise.wav")));
  // Converts the same noise with the given options and returns the size of the first entry in the
  // output folder, so each call needs a folder name of its own.
  const auto sizeAt = [&](const std::vector<std::string>& options, const std::string& out) {
    std::vector<std::string> args = options;
    args.insert(args.end(), {"--keep-names", "-o", MakeDir(out), "noise.wav"});
    const RunResult r = Convert(args);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    std::error_code error;
    return fs::file_size(fs::directory_iterator(Path(out))->path(), error);
  };
  // FLAC is lossless and the input is the same, so only the level can make the difference: level 0
  // must pack worse than level 8.
  EXPECT_GT(sizeAt({"-f", "flac", "--flac-level", "0"}, "flac0"),
            sizeAt({"-f", "flac", "--flac-level", "8"}, "flac8"));
  const double cbr64 = sizeAt({"-f", "opus", "--opus-mode", "cbr", "--opus-bitrate", "64"}, "o64");
  // Bytes to kbit/s over the 3 seconds of noise: 24000 bytes * 8 / 3 / 1000 = 64. The tolerance
  // leaves room for what the container adds. In the next case 160 kbit/s would be 60000 bytes.
  EXPECT_NEAR(cbr64 * 8 / 3 / 1000, 64, 4);
  const double cbr160 = sizeAt({"-f", "opus", "--opus-mode", "cbr", "-b", "160"}, "o160");
  EXPECT_NEAR(cbr160 * 8 / 3 / 1000, 160, 8);
}

}  // namespace
}  // namespace sonvia::cli::test
