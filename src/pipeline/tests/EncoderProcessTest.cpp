#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "AudioLibrary.h"
#include "CommandLine.h"
#include "FfmpegTools.h"
#include "Files.h"
#include "PipelineTestSupport.h"
#include "ProgramLookup.h"
#include "RunProgram.h"
#include "TempDir.h"
#include "WavHeader.h"

namespace sonvia::bass {
namespace {

using test::ReadText;
using test::TempDir;

std::uint32_t Le32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i)
    value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

// Encoder stand-ins written as shell scripts into a folder put first on PATH.
class EncoderProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    oldPath_ = path != nullptr ? path : "";
    ::setenv("PATH", (bin_.path() + ":" + oldPath_).c_str(), 1);
    // Records its arguments, LC_ALL and standard input, then exits with $STUB_EXIT.
    WriteStub("stubenc",
              "printf '%s\\n' \"$@\" > \"$STUB_DIR/args\"\n"
              "env | grep '^LC_ALL=' > \"$STUB_DIR/lc\"\n"
              "cat > \"$STUB_DIR/stdin\"\n"
              "exit ${STUB_EXIT:-0}\n");
    WriteStub("quitter", "exit 0\n");
    ::setenv("STUB_DIR", out_.path().c_str(), 1);
    ::unsetenv("STUB_EXIT");
    source_ = out_.File("tone.wav");
    ASSERT_TRUE(test::Ffmpeg(test::Tone(440, 22050, 2), source_));
  }
  void TearDown() override {
    ::setenv("PATH", oldPath_.c_str(), 1);
    ::unsetenv("STUB_DIR");
    ::unsetenv("STUB_EXIT");
    BASS_Free();
  }

  void WriteStub(const std::string& name, const std::string& body) {
    const std::string path = bin_.File(name);
    test::WriteFile(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
  }

  HSTREAM Open() {
    const HSTREAM stream = BASS_StreamCreateFile(false, source_.c_str(), 0, 0, kStreamDecode);
    EXPECT_NE(stream, 0U);
    return stream;
  }

  TempDir bin_;
  TempDir out_;
  std::string oldPath_;
  std::string source_;
};

TEST_F(EncoderProcessTest, FeedsHeaderAndEveryPulledBlockToTheProgram) {
  const HSTREAM stream = Open();
  const char* locale = std::getenv("LC_ALL");
  const std::optional<std::string> oldLocale =
      locale != nullptr ? std::optional<std::string>(locale) : std::nullopt;
  ::setenv("LC_ALL", "C", 1);
  const std::string line = R"(stubenc -V 2 "two words" "say \"hi\"" C:\dir\ "back\\" äöü)";
  ASSERT_NE(BASS_Encode_Start(stream, line.c_str(), 0, nullptr, nullptr), 0U);
  if (oldLocale) {
    ::setenv("LC_ALL", oldLocale->c_str(), 1);
  } else {
    ::unsetenv("LC_ALL");
  }
  const test::Pulled pulled = test::PullAll(stream);
  ASSERT_TRUE(BASS_Encode_Stop(stream));

  std::string expectedArgs;
  const std::vector<std::string> split = SplitCommandLine(line);
  for (std::size_t i = 1; i < split.size(); ++i)
    expectedArgs += split[i] + "\n";
  EXPECT_EQ(ReadText(out_.File("args")), expectedArgs);
  EXPECT_EQ(ReadText(out_.File("lc")), "LC_ALL=C.UTF-8\n") << "replaced, not added";

  const std::string input = ReadText(out_.File("stdin"));
  ASSERT_EQ(input.size(), 44 + pulled.bytes.size());
  const auto header = MakeWavHeader(1, 22050, 16, 0xFFFFFFFF, 0xFFFFFFFF);
  EXPECT_EQ(input.substr(0, 44), std::string(header.begin(), header.end()));
  EXPECT_EQ(Le32(input, 4), 0xFFFFFFFFU);
  EXPECT_EQ(Le32(input, 40), 0xFFFFFFFFU);
  EXPECT_TRUE(input.substr(44) == pulled.bytes);
  EXPECT_FALSE(BASS_Encode_Stop(stream)) << "no encoder left";
  BASS_StreamFree(stream);
}

TEST_F(EncoderProcessTest, HeaderCarriesTheStreamsFormat) {
  const std::string u8 = out_.File("u8.wav");
  ASSERT_TRUE(test::Ffmpeg(
      {"-f", "lavfi", "-i", "sine=sample_rate=11025:duration=0.2", "-ac", "2", "-c:a", "pcm_u8"},
      u8));
  const HSTREAM stream = BASS_StreamCreateFile(false, u8.c_str(), 0, 0, kStreamDecode);
  ASSERT_NE(stream, 0U);
  ASSERT_NE(BASS_Encode_Start(stream, "stubenc", 0, nullptr, nullptr), 0U);
  test::PullAll(stream);
  ASSERT_TRUE(BASS_Encode_Stop(stream));
  const auto header = MakeWavHeader(2, 11025, 8, 0xFFFFFFFF, 0xFFFFFFFF);
  EXPECT_EQ(ReadText(out_.File("stdin")).substr(0, 44), std::string(header.begin(), header.end()));
  BASS_StreamFree(stream);
}

TEST_F(EncoderProcessTest, ExeSuffixIsDroppedWhenOnlyThePlainNameExists) {
  const HSTREAM stream = Open();
  ASSERT_NE(BASS_Encode_Start(stream, "stubenc.exe -x", 0, nullptr, nullptr), 0U);
  test::PullAll(stream);
  EXPECT_TRUE(BASS_Encode_Stop(stream));
  EXPECT_EQ(ReadText(out_.File("args")), "-x\n");
  BASS_StreamFree(stream);
}

TEST_F(EncoderProcessTest, MissingProgramStartsNothing) {
  const HSTREAM stream = Open();
  EXPECT_EQ(BASS_Encode_Start(stream, "no-such-encoder-xyz -q", 0, nullptr, nullptr), 0U);
  EXPECT_EQ(BASS_Encode_Start(stream, "", 0, nullptr, nullptr), 0U);
  EXPECT_EQ(BASS_Encode_Start(0, "stubenc", 0, nullptr, nullptr), 0U);
  EXPECT_FALSE(BASS_Encode_Stop(stream));
  BASS_StreamFree(stream);
}

TEST_F(EncoderProcessTest, NonZeroExitMakesStopFail) {
  ::setenv("STUB_EXIT", "1", 1);
  const HSTREAM stream = Open();
  ASSERT_NE(BASS_Encode_Start(stream, "stubenc", 0, nullptr, nullptr), 0U);
  test::PullAll(stream);
  EXPECT_FALSE(BASS_Encode_Stop(stream));
  BASS_StreamFree(stream);
}

TEST_F(EncoderProcessTest, EncoderThatStopsReadingMakesStopFailWithoutKillingUs) {
  const HSTREAM stream = Open();  // 88200 bytes, more than a pipe holds
  ASSERT_NE(BASS_Encode_Start(stream, "quitter", 0, nullptr, nullptr), 0U);
  const test::Pulled pulled = test::PullAll(stream);
  EXPECT_EQ(pulled.bytes.size(), 88200U) << "the stream goes on when the encoder is gone";
  EXPECT_FALSE(BASS_Encode_Stop(stream));
  BASS_StreamFree(stream);
}

TEST_F(EncoderProcessTest, FreeingTheStreamReapsTheEncoderAndClosesThePipe) {
  const int fdsBefore = test::OpenFdCount();
  for (int i = 0; i < 3; ++i) {
    const HSTREAM stream = Open();
    ASSERT_NE(BASS_Encode_Start(stream, "stubenc", 0, nullptr, nullptr), 0U);
    char block[1000];
    BASS_ChannelGetData(stream, block, sizeof block);
    EXPECT_TRUE(BASS_StreamFree(stream));
  }
  EXPECT_EQ(test::OpenFdCount(), fdsBefore);
  int status = 0;
  EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1) << "a child is left";
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(EncoderProcessTest, ProgramBesideTheExecutableComesBeforePath) {
  TempDir beside;
  TempDir onPath;
  for (const TempDir* dir : {&beside, &onPath}) {
    test::WriteFile(dir->File("enc"), "#!/bin/sh\n");
    ::chmod(dir->File("enc").c_str(), 0755);
  }
  test::WriteFile(beside.File("plain"), "not executable");
  const std::string path = "/nonexistent:" + onPath.path();
  EXPECT_EQ(FindProgram("enc", beside.path(), path), beside.File("enc"));
  EXPECT_EQ(FindProgram("ENC.EXE", beside.path(), path), "");
  EXPECT_EQ(FindProgram("enc.EXE", beside.path(), path), beside.File("enc"));
  EXPECT_EQ(FindProgram("enc", "", path), onPath.File("enc"));
  EXPECT_EQ(FindProgram("plain", beside.path(), path), "");
  EXPECT_EQ(FindProgram(onPath.File("enc"), beside.path(), ""), onPath.File("enc"));
  EXPECT_FALSE(ExecutableFolder().empty());
}

struct RealEncoder {
  const char* name;
  const char* commandLine;  // %s: the output file
  const char* output;
  const char* codec;
};

void PrintTo(const RealEncoder& c, std::ostream* os) {
  *os << c.name;
}

class RealEncoderTest : public EncoderProcessTest,
                        public ::testing::WithParamInterface<RealEncoder> {};

TEST_P(RealEncoderTest, WritesAFileOfTheSourcesLength) {
  const RealEncoder& c = GetParam();
  const std::string out = out_.File(c.output);
  char line[1024];
  std::snprintf(line, sizeof line, c.commandLine, out.c_str());
  const HSTREAM stream = Open();
  ASSERT_NE(BASS_Encode_Start(stream, line, 0, nullptr, nullptr), 0U) << line;
  test::PullAll(stream);
  ASSERT_TRUE(BASS_Encode_Stop(stream));
  BASS_StreamFree(stream);
  const std::string probe =
      test::RunProgram("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name,duration",
                                   "-of", "default=nw=1", out})
          .out;
  EXPECT_NE(probe.find(std::string("codec_name=") + c.codec), std::string::npos) << probe;
  const std::size_t at = probe.find("duration=");
  ASSERT_NE(at, std::string::npos) << probe;
  EXPECT_NEAR(std::stod(probe.substr(at + 9)), 2.0, 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, RealEncoderTest,
    ::testing::Values(RealEncoder{"Lame", R"(lame.exe --quiet -b 64 - "%s")", "out.mp3", "mp3"},
                      RealEncoder{"Oggenc", R"(oggenc -Q -q 2 -o "%s" -)", "out.ogg", "vorbis"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace sonvia::bass
