/*
 * Runs real conversions and checks the files they leave by probing, decoding or comparing bytes.
 * Some tests call Convert directly and get the result back, while others hand work to a
 * ConversionRunner and poll it until the finished results arrive. The CoreTest fixture supplies
 * the folder and the PATH, on which a stub encoder can stand before the real ones. The last test
 * opens a WavFile by itself and reads its descriptor's flags from /proc.
 */
#include <fcntl.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ConversionRunner.h"
#include "Convert.h"
#include "CoreFixture.h"
#include "FfmpegTools.h"
#include "WavFile.h"

namespace sonvia::convert::test {
namespace {

namespace fs = std::filesystem;
using sonvia::test::DecodedSeconds;
using sonvia::test::Ffmpeg;
using sonvia::test::Probe;
using sonvia::test::ReadFile;
using sonvia::test::Tone;

// Files in folder whose names start with the temporary prefix.
int TemporaryFiles(const std::string& folder) {
  int n = 0;
  // Looks at this folder only, not at folders inside it.
  for (const auto& entry : fs::directory_iterator(folder))
    n += entry.path().filename().string().starts_with(".sonvia-") ? 1 : 0;
  return n;
}

// Umlauts and ß put text beyond ASCII through the tagging of every format; the tests here do not
// read the tags back.
const TagTexts kTags{"Künstlerin", "Grüße", "Straße", "Rock", "2006", "3"};

struct FormatCase {
  const char* name;
  OutputFormat format;
  const char* extension;
  // What Probe must report as codec_name for the finished file.
  const char* codec;
};
// GoogleTest finds this by its name and prints the case with it instead of the struct's raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) {
  *os << c.name;
}

class ConvertFormat : public CoreTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(ConvertFormat, ConvertsFromAPlainValueWithNoWindow) {
  const FormatCase& c = GetParam();
  const std::string source = dir_.File("in.flac");
  ASSERT_TRUE(Ffmpeg(Tone(440, 44100, 1.5), source));
  const std::string output = dir_.File(std::string("out") + c.extension);
  Conversion conversion = MakeConversion(c.format, Usual(), source, output, kTags);
  ConversionProgress progress;
  const ConversionResult result = Convert(conversion, progress, {});
  ASSERT_EQ(result.outcome, Outcome::Converted) << result.reason;
  EXPECT_EQ(result.output, output);
  // The extension cannot stand in for this check: Aac and Alac both write ".m4a", and only the
  // codec tells them apart.
  EXPECT_EQ(Probe(output)["codec_name"], c.codec);
  // Lossy codecs work in whole frames and may pad the ends, so the length is compared with a
  // tolerance.
  EXPECT_NEAR(DecodedSeconds(output), 1.5, 0.1);
  // Progress has to end exactly full, not merely close to it.
  EXPECT_EQ(progress.position.load(), progress.length.load());
  // The temporary output must have taken its final name or be gone by the time Convert returns.
  EXPECT_EQ(TemporaryFiles(dir_.path()), 0);
}

// The last argument makes the case's name the test's suffix, so names must be unique and hold only
// characters GoogleTest allows.
INSTANTIATE_TEST_SUITE_P(Formats, ConvertFormat,
                         ::testing::Values(FormatCase{"Wav", OutputFormat::Wav, ".wav",
                                                      "pcm_s16le"},
                                           FormatCase{"Mp3", OutputFormat::Mp3, ".mp3", "mp3"},
                                           FormatCase{"Ogg", OutputFormat::Ogg, ".ogg", "vorbis"},
                                           FormatCase{"M4a", OutputFormat::Aac, ".m4a", "aac"},
                                           FormatCase{"Mp2", OutputFormat::Mp2, ".mp2", "mp2"},
                                           FormatCase{"Wma", OutputFormat::Wma, ".wma", "wmav2"},
                                           FormatCase{"Flac", OutputFormat::Flac, ".flac", "flac"},
                                           FormatCase{"Opus", OutputFormat::Opus, ".opus", "opus"},
                                           FormatCase{"Alac", OutputFormat::Alac, ".m4a", "alac"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(CoreTest, SixChannelsAreMixedToStereoForTheEncodersThatTakeTwo) {
  const std::string source = dir_.File("six.flac");
  auto args = Tone(440, 48000, 1);
  // Placed after the input, the option applies to the file being written, so the source itself
  // gets six channels.
  args.insert(args.end(), {"-ac", "6"});
  ASSERT_TRUE(Ffmpeg(args, source));
  for (OutputFormat format : {OutputFormat::Mp3, OutputFormat::Mp2}) {
    const std::string output = dir_.File(format == OutputFormat::Mp3 ? "six.mp3" : "six.mp2");
    ConversionProgress progress;
    const ConversionResult result =
        Convert(MakeConversion(format, Usual(), source, output, kTags), progress, {});
    ASSERT_TRUE(result.converted()) << result.reason;
    EXPECT_EQ(Probe(output)["channels"], "2");
    EXPECT_NEAR(DecodedSeconds(output), 1, 0.1);
  }
}

TEST_F(CoreTest, SeveralAtOnceGiveWhatOneAtATimeGives) {
  std::vector<Conversion> conversions;
  fs::create_directory(dir_.File("one"));
  fs::create_directory(dir_.File("many"));
  // Each source has its own pitch and length, from 300 Hz and 1 s (i = 0) to 800 Hz and 2.25 s (i
  // = 5), so an output made from the wrong source would differ.
  for (int i = 0; i < 6; ++i) {
    const std::string source = dir_.File("in" + std::to_string(i) + ".flac");
    ASSERT_TRUE(Ffmpeg(Tone(300 + 100 * i, 44100, 1 + 0.25 * i), source));
    for (OutputFormat format : {OutputFormat::Wav, OutputFormat::Mp3}) {
      const std::string name = std::to_string(i) + (format == OutputFormat::Wav ? ".wav" : ".mp3");
      // For now the output is a bare name such as "0.wav"; each pass below puts its own folder
      // before it.
      conversions.push_back(MakeConversion(format, Usual(), source, name, kTags));
    }
  }
  // Taken by value: the folder is added to the copy, and the list keeps its bare names for the
  // second pass and the comparison.
  for (Conversion c : conversions) {
    c.output = dir_.File("one/" + c.output);
    ConversionProgress progress;
    ASSERT_TRUE(Convert(c, progress, {}).converted());
  }
  ConversionRunner runner;
  // All twelve are started before any result is taken; the index serves as the id that a failure
  // message shows.
  for (std::size_t k = 0; k < conversions.size(); ++k) {
    Conversion c = conversions[k];
    c.output = dir_.File("many/" + c.output);
    c.decoderThreads = 1;
    runner.Start(static_cast<int>(k), std::move(c));
  }
  std::vector<ConversionRunner::Finished> finished;
  // Without a limit a conversion that never finished would keep the loop going forever; with it,
  // the size check below fails instead.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (finished.size() < conversions.size() && std::chrono::steady_clock::now() < deadline) {
    for (auto& f : runner.TakeFinished())
      finished.push_back(std::move(f));
    std::this_thread::yield();
  }
  ASSERT_EQ(finished.size(), conversions.size());
  for (const auto& f : finished)
    EXPECT_TRUE(f.result.converted()) << f.id << ": " << f.result.reason;
  for (const Conversion& c : conversions) {
    SCOPED_TRACE(c.output);
    const auto one = ReadFile(dir_.File("one/" + c.output));
    // Two empty results would compare equal, so the first must be shown to hold something.
    EXPECT_FALSE(one.empty());
    EXPECT_EQ(one, ReadFile(dir_.File("many/" + c.output)));
  }
}

// A stub encoder that notes its process id, reads a little and then hangs, never reading again
// and never exiting by itself.
constexpr const char* kHangingEncoder =
    "echo $$ > \"$STUB_PID\"\n"
    "head -c 1000 > /dev/null\n"
    "exec sleep 1000\n";

// Signal 0 delivers nothing and only asks whether the process exists. A child that has exited but
// was not waited for still exists, so true also needs it to have been reaped. A missing or
// unreadable id gives false, so a stub that never ran cannot pass; ids of 0 and below are refused
// because kill would take them for process groups.
bool ProcessGone(const std::string& pidFile) {
  std::ifstream in(pidFile);
  int pid = 0;
  if (!(in >> pid) || pid <= 0) return false;
  return ::kill(pid, 0) != 0;
}

TEST_F(CoreTest, AStopEndsAHangingEncoderAndLeavesNothingBehind) {
  const std::string source = dir_.File("in.flac");
  // 20 s at 44100 Hz are 882,000 samples per channel, far more than a pipe holds, so the writer
  // must block once the stub stops reading.
  ASSERT_TRUE(Ffmpeg(Tone(440, 44100, 20), source));
  for (const char* when : {"while writing", "while waiting for its end"}) {
    SCOPED_TRACE(when);
    // Only the second text contains "end".
    const bool waiting = std::string(when).find("end") != std::string::npos;
    // The waiting stub swallows the whole input and then hangs, so every write succeeds and only
    // the wait for its exit is left. In both stubs exec keeps the shell's process id, so the id
    // noted is that of the sleep itself.
    WriteStub("lame", waiting ? "echo $$ > \"$STUB_PID\"\ncat > /dev/null\nexec sleep 1000\n"
                              : kHangingEncoder);
    UseStubs();
    const std::string pidFile = dir_.File("pid");
    ::setenv("STUB_PID", pidFile.c_str(), 1);
    // The file of the previous round would satisfy the wait below before the new stub had started,
    // and would name the wrong process.
    fs::remove(pidFile);
    ConversionRunner runner;
    runner.Start(0, MakeConversion(OutputFormat::Mp3, Usual(), source, dir_.File("o.mp3"), kTags));
    // Until the conversion is stuck: writing into a full pipe, or past its last block.
    const auto stuck = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // In the waiting case the position must also have reached the length, which shows that the
    // last block was handed over. If the time runs out the test goes on, and the checks below
    // decide.
    while (std::chrono::steady_clock::now() < stuck) {
      const auto running = runner.Progress();
      if (!running.empty() && running[0].position > 30000 &&
          (!waiting || running[0].position == running[0].length) && fs::exists(pidFile)) {
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The position may move just before the blocking call is entered.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let it block
    ASSERT_EQ(runner.Count(), 1u) << "the stub hangs";
    const auto stopped = std::chrono::steady_clock::now();
    runner.StopAll();
    std::vector<ConversionRunner::Finished> finished;
    // The stub sleeps for 1000 s, so a result within 30 s can only come from the stop.
    while (finished.empty() &&
           std::chrono::steady_clock::now() - stopped < std::chrono::seconds(30)) {
      finished = runner.TakeFinished();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].result.outcome, Outcome::Cancelled);
    EXPECT_TRUE(finished[0].result.incompleteRemoved);
    // Checked after the result was taken: by then the encoder must be ended and reaped, not just
    // signalled.
    EXPECT_TRUE(ProcessGone(pidFile));
    EXPECT_FALSE(fs::exists(dir_.File("o.mp3")));
    EXPECT_EQ(TemporaryFiles(dir_.path()), 0);
  }
}

// Our own descriptors must not reach the encoders that other conversions start meanwhile.
TEST_F(CoreTest, TheWavOutputIsOpenedCloseOnExec) {
  const std::string path = dir_.File("out.wav");
  WavFile file;
  ASSERT_EQ(file.Create(path), 0);
  // As -1 has every bit set, the O_CLOEXEC check would pass even if no descriptor was found; the
  // assertion after the loop rules that out.
  int flags = -1;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    // The listing includes the descriptor that reads the folder itself, and entries can vanish;
    // with an error code a failed read gives an empty path, which does not match, instead of
    // throwing.
    std::error_code error;
    if (fs::read_symlink(entry.path(), error) != path) continue;
    std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
    // fdinfo holds pairs of a key and a value, and the flags are written in octal; read as
    // decimal, they would give the wrong bits.
    for (std::string key; info >> key;) {
      if (key == "flags:") info >> std::oct >> flags;
    }
  }
  ASSERT_NE(flags, -1) << "the file is not open";
  EXPECT_NE(flags & O_CLOEXEC, 0);
  EXPECT_TRUE(file.Finish());
}

}  // namespace
}  // namespace sonvia::convert::test
