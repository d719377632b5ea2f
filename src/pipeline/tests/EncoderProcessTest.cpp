/*
 * Starts encoders as child processes and checks what reaches them and how their end is reported.
 * Most tests decode a generated tone through DecodeStream, push its blocks into EncoderProcess,
 * call Stop and then read the files that a shell script left behind. That order matters, because
 * the files are complete only once the child has ended. The fixture changes environment variables
 * of the whole test process and undoes this after each test. The last suite runs real encoders and
 * probes their output.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "CommandLine.h"
#include "DecodeStream.h"
#include "EncoderProcess.h"
#include "FfmpegTools.h"
#include "FileSizeLimit.h"
#include "Files.h"
#include "PipelineTestSupport.h"
#include "ProgramLookup.h"
#include "RunProgram.h"
#include "TempDir.h"
#include "UniqueFd.h"
#include "WavHeader.h"

namespace sonvia {
namespace {

using test::ReadText;
using test::TempDir;

// What a conversion does: every block pulled from the stream goes to the encoder.
struct Fed {
  std::string bytes;    // what the stream delivered
  bool written = true;  // every write went through
};

// Goes on reading after a failed write, so a test can tell whether the stream survives the loss of
// its encoder. One failure leaves written false for good.
Fed Feed(DecodeStream& stream, EncoderProcess& encoder, std::size_t blockSize = 10000) {
  Fed fed;
  std::string block(blockSize, '\0');
  // Points into block, which is reused for each read and must therefore not be resized inside the
  // loop.
  auto* data = reinterpret_cast<std::uint8_t*>(block.data());
  while (stream.active()) {
    const std::size_t n = stream.Read(data, blockSize);
    fed.bytes.append(block.data(), n);
    // A read may deliver nothing when the stream reaches its end; such a read is not passed on.
    if (n > 0 && !encoder.Write(data, n)) fed.written = false;
  }
  return fed;
}

PcmFormat FormatOf(const DecodeStream& stream) {
  return {static_cast<std::uint16_t>(stream.channels()), stream.rate(),
          static_cast<std::uint16_t>(stream.bitsPerSample())};
}

// Reads four bytes, lowest first, by starting at the highest: 44 AC 00 00 gives 0xAC44, which is
// 44100. The cast keeps bytes from 0x80 up from being sign-extended. The caller must make sure
// that at + 3 lies inside the string.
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
    // The old folders stay behind the stub folder, since the scripts need env, grep and cat and
    // the tests need ffmpeg.
    oldPath_ = path != nullptr ? path : "";
    ::setenv("PATH", (bin_.path() + ":" + oldPath_).c_str(), 1);
    // Records its arguments, LC_ALL and standard input, then exits with $STUB_EXIT.
    WriteStub("stubenc",
              "printf '%s\\n' \"$@\" > \"$STUB_DIR/args\"\n"
              "env | grep '^LC_ALL=' > \"$STUB_DIR/lc\"\n"
              "cat > \"$STUB_DIR/stdin\"\n"
              "exit ${STUB_EXIT:-0}\n");
    // Ends without touching standard input, so the writing side meets a closed pipe.
    WriteStub("quitter", "exit 0\n");
    ::setenv("STUB_DIR", out_.path().c_str(), 1);
    ::unsetenv("STUB_EXIT");
    source_ = out_.File("tone.wav");
    // Two seconds of mono 16-bit sound at 22050 Hz: 2 * 22050 * 2 = 88200 bytes of samples.
    ASSERT_TRUE(test::Ffmpeg(test::Tone(440, 22050, 2), source_));
  }
  // The environment belongs to the whole process, so later tests would otherwise inherit the stub
  // folder and exit code.
  void TearDown() override {
    ::setenv("PATH", oldPath_.c_str(), 1);
    ::unsetenv("STUB_DIR");
    ::unsetenv("STUB_EXIT");
  }

  // The interpreter line and the execute permission are both needed for the script to be started
  // like a program.
  void WriteStub(const std::string& name, const std::string& body) {
    const std::string path = bin_.File(name);
    test::WriteFile(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
  }

  // An empty path means the tone from SetUp. A fatal assertion cannot be used in a function that
  // returns a value, so the result may be null and callers assert on it themselves.
  std::unique_ptr<DecodeStream> Open(const std::string& path = {}) {
    OpenedStream opened = DecodeStream::Open(path.empty() ? source_ : path);
    EXPECT_TRUE(opened.stream);
    return std::move(opened.stream);
  }

  TempDir bin_;
  TempDir out_;
  std::string oldPath_;
  std::string source_;
};

TEST_F(EncoderProcessTest, FeedsHeaderAndEveryPulledBlockToTheProgram) {
  const auto stream = Open();
  ASSERT_TRUE(stream);
  const char* locale = std::getenv("LC_ALL");
  // Copied into a string because the pointer from getenv may no longer be valid after setenv.
  const std::optional<std::string> oldLocale =
      locale != nullptr ? std::optional<std::string>(locale) : std::nullopt;
  ::setenv("LC_ALL", "C", 1);
  const std::string line = R"(stubenc -V 2 "two words" "say \"hi\"" C:\dir\ "back\\" äöü)";
  const auto encoder = EncoderProcess::Start(line, FormatOf(*stream));
  // The child got its environment at Start, so ours can go back now, before an assertion could end
  // the test early.
  if (oldLocale) {
    ::setenv("LC_ALL", oldLocale->c_str(), 1);
  } else {
    ::unsetenv("LC_ALL");
  }
  ASSERT_TRUE(encoder);
  const Fed pulled = Feed(*stream, *encoder);
  EXPECT_TRUE(pulled.written);
  ASSERT_TRUE(encoder->Stop());

  std::string expectedArgs;
  const std::vector<std::string> split = SplitCommandLine(line);
  // Starts at 1 because the first part is the program name, which the script does not print among
  // its arguments.
  for (std::size_t i = 1; i < split.size(); ++i)
    expectedArgs += split[i] + "\n";
  EXPECT_EQ(ReadText(out_.File("args")), expectedArgs);
  EXPECT_EQ(ReadText(out_.File("lc")), "LC_ALL=C.UTF-8\n") << "replaced, not added";

  const std::string input = ReadText(out_.File("stdin"));
  // The WAV header takes 44 bytes. Asserting the total first keeps the reads at offsets 4 and 40
  // inside the text.
  ASSERT_EQ(input.size(), 44 + pulled.bytes.size());
  // The length is unknown while piping, so the RIFF and data sizes are both set to the largest
  // 32-bit value.
  const auto header = MakeWavHeader(1, 22050, 16, 0xFFFFFFFF, 0xFFFFFFFF);
  EXPECT_EQ(input.substr(0, 44), std::string(header.begin(), header.end()));
  EXPECT_EQ(Le32(input, 4), 0xFFFFFFFFU);
  EXPECT_EQ(Le32(input, 40), 0xFFFFFFFFU);
  // Compared as a plain condition so that a failure does not print 88200 bytes of binary data.
  EXPECT_TRUE(input.substr(44) == pulled.bytes);
}

TEST_F(EncoderProcessTest, HeaderCarriesTheStreamsFormat) {
  // Stereo, 11025 Hz and 8 bits all differ from the usual tone, so a header with fixed values
  // would fail here.
  const std::string u8 = out_.File("u8.wav");
  ASSERT_TRUE(test::Ffmpeg(
      {"-f", "lavfi", "-i", "sine=sample_rate=11025:duration=0.2", "-ac", "2", "-c:a", "pcm_u8"},
      u8));
  const auto stream = Open(u8);
  ASSERT_TRUE(stream);
  const auto encoder = EncoderProcess::Start("stubenc", FormatOf(*stream));
  ASSERT_TRUE(encoder);
  Feed(*stream, *encoder);
  ASSERT_TRUE(encoder->Stop());
  const auto header = MakeWavHeader(2, 11025, 8, 0xFFFFFFFF, 0xFFFFFFFF);
  EXPECT_EQ(ReadText(out_.File("stdin")).substr(0, 44), std::string(header.begin(), header.end()));
}

TEST_F(EncoderProcessTest, ExeSuffixIsDroppedWhenOnlyThePlainNameExists) {
  const auto stream = Open();
  ASSERT_TRUE(stream);
  const auto encoder = EncoderProcess::Start("stubenc.exe -x", FormatOf(*stream));
  ASSERT_TRUE(encoder);
  Feed(*stream, *encoder);
  EXPECT_TRUE(encoder->Stop());
  EXPECT_EQ(ReadText(out_.File("args")), "-x\n");
}

TEST_F(EncoderProcessTest, MissingProgramStartsNothing) {
  const PcmFormat format{2, 44100, 16};
  EXPECT_FALSE(EncoderProcess::Start("no-such-encoder-xyz -q", format));
  EXPECT_FALSE(EncoderProcess::Start("", format));
  // A valid descriptor, so that the refusal comes from the target number 2.
  const UniqueFd copy(::dup(0));
  EXPECT_FALSE(EncoderProcess::Start("stubenc", format, {copy.Get(), 2})) << "onto stderr";
  int status = 0;
  // With WNOHANG the result is 0 for a running child, its pid for an ended one, and -1 when there
  // is none.
  EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1) << "a child was started";
}

TEST_F(EncoderProcessTest, NonZeroExitMakesStopFail) {
  ::setenv("STUB_EXIT", "1", 1);
  const auto stream = Open();
  ASSERT_TRUE(stream);
  const auto encoder = EncoderProcess::Start("stubenc", FormatOf(*stream));
  ASSERT_TRUE(encoder);
  Feed(*stream, *encoder);
  EXPECT_FALSE(encoder->Stop());
  // Zero tells an ordinary exit with a failure code apart from an end by signal.
  EXPECT_EQ(encoder->endSignal(), 0);
}

TEST_F(EncoderProcessTest, EncoderThatStopsReadingMakesStopFailWithoutKillingUs) {
  const auto stream = Open();  // 88200 bytes, more than a pipe holds
  ASSERT_TRUE(stream);
  const auto encoder = EncoderProcess::Start("quitter", FormatOf(*stream));
  ASSERT_TRUE(encoder);
  // A Linux pipe holds 65536 bytes by default, so 88200 cannot all fit unread, and some write
  // fails however late the script exits.
  const Fed fed = Feed(*stream, *encoder);
  EXPECT_EQ(fed.bytes.size(), 88200U) << "the stream goes on when the encoder is gone";
  EXPECT_FALSE(fed.written);
  EXPECT_TRUE(encoder->failed());
  EXPECT_FALSE(encoder->Stop());
}

TEST_F(EncoderProcessTest, AnEncoderGoneWithoutStopIsReapedAndItsPipeClosed) {
  const int fdsBefore = test::OpenFdCount();
  // Stream and encoder go out of scope on each pass without Stop, so the destructor alone has to
  // close the pipe and collect the child.
  for (int i = 0; i < 3; ++i) {
    const auto stream = Open();
    ASSERT_TRUE(stream);
    const auto encoder = EncoderProcess::Start("stubenc", FormatOf(*stream));
    ASSERT_TRUE(encoder);
    std::uint8_t block[1000];
    encoder->Write(block, stream->Read(block, sizeof block));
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
  // The suffix is matched in either case, but the name itself is case-sensitive: this looks for
  // ENC, the next line for enc.
  EXPECT_EQ(FindProgram("ENC.EXE", beside.path(), path), "");
  EXPECT_EQ(FindProgram("enc.EXE", beside.path(), path), beside.File("enc"));
  EXPECT_EQ(FindProgram("enc", "", path), onPath.File("enc"));
  EXPECT_EQ(FindProgram("plain", beside.path(), path), "");
  // A name that already contains a folder is used as a path, without searching.
  EXPECT_EQ(FindProgram(onPath.File("enc"), beside.path(), ""), onPath.File("enc"));
  EXPECT_FALSE(ExecutableFolder().empty());
}

// Descriptors left open by whoever started us never reach an encoder; the one handed to it on
// purpose does, under the number asked for.
TEST_F(EncoderProcessTest, OnlyTheHandedDescriptorReachesTheEncoder) {
  // Lists the script's own descriptors, then drains standard input so that the writes of Feed go
  // through.
  WriteStub("fdlist", "ls -l /proc/$$/fd > \"$STUB_DIR/fds\"\ncat > /dev/null\n");
  const std::string leakedPath = out_.File("leaked.txt");
  const std::string handedPath = out_.File("handed.txt");
  ASSERT_TRUE(test::WriteFile(leakedPath, "") && test::WriteFile(handedPath, ""));
  const UniqueFd leaked(::open(leakedPath.c_str(), O_RDONLY));  // no O_CLOEXEC
  // Takes the lowest free number from 57 up, so that a descriptor far above the usual ones is
  // covered too. The copy is not close-on-exec either.
  const UniqueFd leakedHigh(::fcntl(leaked.Get(), F_DUPFD, 57));
  const UniqueFd handed(::open(handedPath.c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(leaked.Valid() && leakedHigh.Valid() && handed.Valid());
  // -1 hands nothing over; 3 is the first number after the standard streams and may already be in
  // use on our side.
  for (const int childFd : {-1, 3, 9}) {
    SCOPED_TRACE(childFd);
    const auto stream = Open();
    ASSERT_TRUE(stream);
    const HandedFd give = childFd < 0 ? HandedFd{} : HandedFd{handed.Get(), childFd};
    const auto encoder = EncoderProcess::Start("fdlist", FormatOf(*stream), give);
    ASSERT_TRUE(encoder);
    EXPECT_TRUE(Feed(*stream, *encoder).written);
    ASSERT_TRUE(encoder->Stop());
    const std::string fds = ReadText(out_.File("fds"));
    EXPECT_EQ(fds.find(leakedPath), std::string::npos) << fds;
    // Compares two truth values: the handed file must be listed exactly when a number was asked
    // for.
    EXPECT_EQ(fds.find(handedPath) != std::string::npos, childFd >= 0) << fds;
    if (childFd >= 0) {
      // The leading blank keeps a listing for 19 from passing as 9.
      EXPECT_NE(fds.find(" " + std::to_string(childFd) + " -> " + handedPath), std::string::npos)
          << fds;
    }
  }
}

// An encoder whose output reaches the file size limit ends with SIGXFSZ (we ignore it; the
// encoder must not), so that the reason is known.
TEST_F(EncoderProcessTest, AnEncoderStoppedByTheFileSizeLimitTellsSo) {
  // With exec, dd takes the place of the shell, so the signal ends the child itself instead of
  // turning into a shell exit code. It tries to write 100000 bytes against a limit of 20000.
  WriteStub("bigwriter",
            "exec dd if=/dev/zero of=\"$STUB_DIR/big\" bs=1000 count=100 2>/dev/null\n");
  const auto stream = Open();
  ASSERT_TRUE(stream);
  // The limit needs to exist just while the child is created; leaving the lambda lifts it for the
  // test process.
  const auto encoder = [&] {
    const test::FileSizeLimit limit(20000);  // the encoder inherits it
    return EncoderProcess::Start("bigwriter", FormatOf(*stream));
  }();
  ASSERT_TRUE(encoder);
  Feed(*stream, *encoder);
  EXPECT_FALSE(encoder->Stop());
  EXPECT_EQ(encoder->endSignal(), SIGXFSZ);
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

// Adds a parameter to the existing fixture, so its tone and environment handling apply here as
// well.
class RealEncoderTest : public EncoderProcessTest,
                        public ::testing::WithParamInterface<RealEncoder> {};

TEST_P(RealEncoderTest, WritesAFileOfTheSourcesLength) {
  const RealEncoder& c = GetParam();
  const std::string out = out_.File(c.output);
  char line[1024];
  // The table text is the format string, so a row must contain exactly one %s and no other
  // conversion.
  std::snprintf(line, sizeof line, c.commandLine, out.c_str());
  const auto stream = Open();
  ASSERT_TRUE(stream);
  const auto encoder = EncoderProcess::Start(line, FormatOf(*stream));
  ASSERT_TRUE(encoder) << line;
  EXPECT_TRUE(Feed(*stream, *encoder).written);
  // Stop comes before the probe because the encoder may still be writing until it has ended.
  ASSERT_TRUE(encoder->Stop());
  const std::string probe =
      test::RunProgram("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name,duration",
                                   "-of", "default=nw=1", out})
          .out;
  EXPECT_NE(probe.find(std::string("codec_name=") + c.codec), std::string::npos) << probe;
  const std::size_t at = probe.find("duration=");
  ASSERT_NE(at, std::string::npos) << probe;
  // Skips the nine characters of "duration="; stod stops at the line end. The tolerance allows for
  // codecs that store whole frames and add padding, so the length need not be exactly two seconds.
  EXPECT_NEAR(std::stod(probe.substr(at + 9)), 2.0, 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, RealEncoderTest,
    ::testing::Values(RealEncoder{"Lame", R"(lame.exe --quiet -b 64 - "%s")", "out.mp3", "mp3"},
                      RealEncoder{"Oggenc", R"(oggenc -Q -q 2 -o "%s" -)", "out.ogg", "vorbis"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace sonvia
