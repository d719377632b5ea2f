/*
 * Runs the built sonvia-mp2 as a process of its own and judges it by exit code, error output and
 * the file it leaves. Mp2Program gives the shared fixture the program's path and the order of its
 * file arguments; the parameterized fixtures add their cases to it. Successful runs are probed and
 * decoded again, to compare format, length and tags with what was asked for. Failing runs must
 * report one line and leave the output path as the test demands. The last group takes its command
 * line from Mp3Arguments, so that builder and the parser of sonvia-mp2 have to agree.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

#include "EncoderArguments.h"
#include "EncoderProgramTest.h"
#include "FfmpegTools.h"
#include "WavBuilder.h"

namespace sonvia::test {
namespace {

const std::string kMp2 = std::string(SONVIA_BIN_DIR) + "/sonvia-mp2";

// sonvia-mp2 takes the input ("-": standard input), then the output.
std::vector<std::string> Mp2OutputArguments(const std::string& out) {
  return {"-", out};
}

class Mp2Program : public EncoderProgramTest {
 protected:
  Mp2Program() : EncoderProgramTest(kMp2, Mp2OutputArguments) {}
};

// The tone describes the source; rate, channels and kbps are what the encoded file must have,
// which differs wherever the encoder has to convert.
struct EncodeCase {
  const char* name;
  // Channels, sample rate, bits per sample and seconds, as in {2, 44100, 16, 2.0}.
  WavTone tone;
  std::vector<std::string> options;
  int rate;
  int channels;
  int kbps;  // 0 for VBR
};

void PrintTo(const EncodeCase& c, std::ostream* os) {
  *os << c.name;
}

// WithParamInterface adds just the parameter. TestWithParam would bring in a second testing::Test
// next to the one the program fixture already has.
class Mp2EncodeTest : public Mp2Program, public ::testing::WithParamInterface<EncodeCase> {};

TEST_P(Mp2EncodeTest, OutputIsLayerTwoWithTheSourcesLength) {
  const EncodeCase& c = GetParam();
  const std::string out = dir_.File("a.mp2");
  const RunResult r = Encode(MakeWav(c.tone, true), c.options, out);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // A successful run must stay silent, warnings included.
  EXPECT_EQ(r.err, "");
  auto info = Probe(out);
  EXPECT_EQ(info["codec_name"], "mp2");
  EXPECT_EQ(info["sample_rate"], std::to_string(c.rate));
  EXPECT_EQ(info["channels"], std::to_string(c.channels));
  // A VBR file has no single bitrate to compare. For CBR the probe reports bits per second, so 192
  // is expected as "192000".
  if (c.kbps > 0) {
    EXPECT_EQ(info["bit_rate"], std::to_string(c.kbps * 1000));
  }
  EXPECT_EQ(DecodeErrors(out), "");
  // Layer II frames hold 1152 samples, which is 72 ms at 16 kHz, so the decoded length need not
  // match the source exactly.
  EXPECT_NEAR(DecodedSeconds(out), c.tone.seconds, 0.1);
}

// The first cases keep the source's format, in CBR and VBR and at MPEG-1 and MPEG-2 rates. The
// others force a conversion: 8000 Hz goes up to 16000, 96000 down to 48000, and six channels
// without -m become two. 320 kbit/s falls to 160 at 24000 Hz, and 384 falls to 192 in mono.
INSTANTIATE_TEST_SUITE_P(
    Cases, Mp2EncodeTest,
    ::testing::Values(
        EncodeCase{"Stereo44kCbr",
                   {2, 44100, 16, 2.0},
                   {"-b", "192", "-m", "s", "-q", "0"},
                   44100,
                   2,
                   192},
        EncodeCase{"Mono22kIsMpeg2", {1, 22050, 16, 1.5}, {"-b", "64", "-m", "m"}, 22050, 1, 64},
        EncodeCase{"EightBitStaysStereo", {2, 44100, 8, 1.0}, {"-b", "128"}, 44100, 2, 128},
        EncodeCase{"Stereo48kVbr",
                   {2, 48000, 16, 1.0},
                   {"-v", "-V", "50", "-B", "384", "-m", "s"},
                   48000,
                   2,
                   0},
        EncodeCase{"Mono16kVbr", {1, 16000, 16, 1.0}, {"-v", "-V1", "-m", "m"}, 16000, 1, 0},
        EncodeCase{
            "StereoMixedDownToMono", {2, 44100, 16, 1.0}, {"-b", "128", "-m", "m"}, 44100, 1, 128},
        EncodeCase{
            "MonoSpreadToStereo", {1, 32000, 16, 1.0}, {"-b", "128", "-m", "s"}, 32000, 2, 128},
        EncodeCase{
            "SixChannelsMixedDownToStereo", {6, 48000, 16, 1.0}, {"-b", "256"}, 48000, 2, 256},
        EncodeCase{"EightKilohertzGoesTo16k", {2, 8000, 16, 1.0}, {"-b", "64"}, 16000, 2, 64},
        EncodeCase{
            "NinetySixKilohertzGoesTo48k", {2, 96000, 16, 0.5}, {"-b", "192"}, 48000, 2, 192},
        EncodeCase{
            "BitrateAboveMpeg2MaximumIsLowered", {2, 24000, 16, 1.0}, {"-b", "320"}, 24000, 2, 160},
        EncodeCase{"MonoBitrateAbove192IsLowered",
                   {1, 44100, 16, 1.0},
                   {"-b", "384", "-m", "m"},
                   44100,
                   1,
                   192}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Mp2Program, Id3v2TagCarriesTheSixTextsUmlautsIncluded) {
  const std::string out = dir_.File("t.mp2");
  // The album has characters outside Latin-1 and the other texts do not, so one tag carries both
  // text encodings.
  const RunResult r = Encode(MakeWav({2, 44100, 16, 0.5}, true),
                             {"-b", "192", "--tt", "Grüße aus Köln", "--ta", "Motörhead", "--tl",
                              "東京 Ärger", "--tg", "Rock", "--ty", "1999", "--tn", "7"},
                             out);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Bytes bytes = ReadFile(out);
  ASSERT_GT(bytes.size(), 4u);
  // The fourth byte is the major version, 3 for ID3v2.3.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), std::string("ID3\x03", 4));
  auto info = Probe(out);
  EXPECT_EQ(info["codec_name"], "mp2");
  EXPECT_EQ(info["TAG:title"], "Grüße aus Köln");
  EXPECT_EQ(info["TAG:artist"], "Motörhead");
  EXPECT_EQ(info["TAG:album"], "東京 Ärger");
  EXPECT_EQ(info["TAG:genre"], "Rock");
  // The year is written as a TYER frame, which the probe shows under the name date.
  EXPECT_EQ(info["TAG:date"], "1999");
  EXPECT_EQ(info["TAG:track"], "7");
  // The audio frames must still decode cleanly with a tag in front of them.
  EXPECT_EQ(DecodeErrors(out), "");
}

TEST_F(Mp2Program, NoTextsWriteNoTag) {
  const std::string out = dir_.File("n.mp2");
  const RunResult r = Encode(
      MakeWav({2, 44100, 16, 0.5}, true),
      {"-b", "128", "--tt", "", "--ta", "", "--tl", "", "--tg", "", "--ty", "", "--tn", ""}, out);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Bytes bytes = ReadFile(out);
  ASSERT_GT(bytes.size(), 2u);
  EXPECT_EQ(bytes[0], 0xFF);  // an MPEG audio sync word right at the start
  // The sync word goes on into the top three bits of the second byte; the bits below them depend
  // on version and layer, so they are masked out.
  EXPECT_EQ(bytes[1] & 0xE0, 0xE0);
}

TEST_F(Mp2Program, HigherVbrQualityGivesMoreBits) {
  const Bytes wav = MakeWav({2, 22050, 16, 2.0}, true);
  std::vector<std::uintmax_t> sizes;
  // The source and the other options stay the same in each round, so a difference in file size
  // comes from the quality alone.
  for (const char* q : {"-V1", "-V50", "-V99"}) {
    // q + 1 skips the dash, which gives V1.mp2, V50.mp2 and V99.mp2.
    const std::string out = dir_.File(std::string(q + 1) + ".mp2");
    const RunResult r = Encode(wav, {"-v", q, "-B", "384"}, out);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    sizes.push_back(std::filesystem::file_size(out));
  }
  EXPECT_LT(sizes[0], sizes[1]);
  EXPECT_LT(sizes[1], sizes[2]);
}

TEST_F(Mp2Program, HelpListsTheOptions) {
  const RunResult r = RunProgram(kMp2, {"--help"});
  EXPECT_EQ(r.exitCode, 0);
  for (const char* option : {"-b", "-v", "-V", "-B", "-m", "-q", "--tt", "--tn"}) {
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
  }
}

class Mp2FailTest : public Mp2Program, public ::testing::WithParamInterface<FailCase> {};

TEST_P(Mp2FailTest, ExitsNonZeroWithOneLineAndLeavesNoOutput) {
  const std::vector<std::string> args = InTempDir(GetParam().args);
  const RunResult r = Run(args, FailInput(GetParam()));
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(LineCount(r.err), 1) << r.err;
  // rfind with position 0 matches at the start only, so the line has to begin with the program's
  // name.
  EXPECT_EQ(r.err.rfind("sonvia-mp2: ", 0), 0u) << r.err;
  // Each case lists the output path last, which is why back() is the file to look for.
  EXPECT_FALSE(FileExists(args.back())) << args.back();
}

// The first three cases fail while the command line is parsed, before any file is opened. The
// others pass the parser and fail on the output folder, the content of the input or the missing
// input file.
INSTANTIATE_TEST_SUITE_P(
    Cases, Mp2FailTest,
    ::testing::Values(FailCase{"JointStereoIsNotOffered", {"-m", "j", "-", "@/x.mp2"}, false},
                      FailCase{"VbrQualityOutOfRange", {"-v", "-V0", "-", "@/x.mp2"}, false},
                      FailCase{"UnknownOption", {"--preset", "-", "@/x.mp2"}, false},
                      FailCase{"MissingFolder", {"-b", "128", "-", "@/no/such/dir/x.mp2"}, false},
                      FailCase{"GarbageInput", {"-b", "128", "-", "@/x.mp2"}, true},
                      FailCase{"MissingInputFile", {"@/nothing.wav", "@/x.mp2"}, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Mp2Program, OutputThatIsAFolderFails) {
  const std::string out = dir_.File("folder.mp2");
  ASSERT_TRUE(std::filesystem::create_directory(out));
  const RunResult r = Encode(MakeWav({2, 44100, 16, 0.5}, true), {"-b", "128"}, out);
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(LineCount(r.err), 1) << r.err;
  // The folder is empty, so a clean-up that simply removes the output path could delete it; it
  // must survive the failed run.
  EXPECT_TRUE(std::filesystem::is_directory(out));
}

TEST_F(Mp2Program, WriteErrorFailsAndRemovesThePartialOutput) {
  const std::string out = dir_.File("full.mp2");
  // /dev/full can be opened, but writing to it fails for lack of space, so the error comes only
  // after the output was opened. Removing the output deletes the link, not the device.
  std::filesystem::create_symlink("/dev/full", out);
  const RunResult r = Encode(MakeWav({2, 44100, 16, 2.0}, true), {"--tt", "x"}, out);
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(LineCount(r.err), 1) << r.err;
  EXPECT_FALSE(FileExists(out));
}

TEST_F(Mp2Program, ExistingFileIsKeptWhenTheInputIsBroken) {
  const std::string out = dir_.File("old.mp2");
  ASSERT_TRUE(WriteFile(out, Bytes{1, 2, 3}));
  // A hundred times 'x' is no WAV header. The three old bytes survive only if the output path is
  // left alone until the input has been accepted.
  const RunResult r = Encode(Bytes(100, 'x'), {"-b", "128"}, out);
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(ReadFile(out), (Bytes{1, 2, 3}));
}

// The first four numbers are settings as Mp3Options holds them, with -1 for a list without a
// selection; channels is what the output must have.
struct SonviaCase {
  const char* name;
  int mode, cbrKbps, vbrQuality, channelIndex;
  int channels;
};

void PrintTo(const SonviaCase& c, std::ostream* os) {
  *os << c.name;
}

class Mp2SonviaTest : public Mp2Program, public ::testing::WithParamInterface<SonviaCase> {};

TEST_P(Mp2SonviaTest, UnderstandsSonviasCommandLine) {
  const SonviaCase& c = GetParam();
  Mp3Options options;
  options.program = "sonvia-mp2";
  options.mode = c.mode;
  options.cbrKbps = c.cbrKbps;
  options.vbrQuality = c.vbrQuality;
  options.maxVbrKbps = 384;
  options.channelIndex = c.channelIndex;
  options.qualityIndex = 3;
  // Texts that are easily damaged on the way through a command line: quotes, a backslash at the
  // very end, and a leading dash that must not turn the genre into an option. The empty one must
  // leave no trace in the tag.
  const TagTexts tags{"AC\\DC \"live\"", "Grüße", "C:\\Alben\\", "-Rock", "", "3/12"};
  const std::string out = dir_.File("s.mp2");
  // The arguments are not spelled out here, so an option that Mp3Arguments writes and the parser
  // does not know makes this test fail.
  const RunResult r = Run(StartedArguments(Mp3Arguments(options, tags, out), "sonvia-mp2"),
                          MakeWav({2, 44100, 16, 0.5}, true));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto info = Probe(out);
  EXPECT_EQ(info["codec_name"], "mp2");
  EXPECT_EQ(info["channels"], std::to_string(c.channels));
  EXPECT_EQ(info["TAG:artist"], tags.artist);
  EXPECT_EQ(info["TAG:title"], tags.title);
  EXPECT_EQ(info["TAG:album"], tags.album);
  EXPECT_EQ(info["TAG:genre"], tags.genre);
  // Uses count because looking the key up with [] would yield an empty string, which does not tell
  // a missing tag from an empty one.
  EXPECT_EQ(info.count("TAG:date"), 0u);
  EXPECT_EQ(info["TAG:track"], tags.track);
}

// With no channel selected the stereo source decides, hence 2 channels for NoSelections. A bitrate
// of 0 must not make the run fail; it is moved to a valid one.
INSTANTIATE_TEST_SUITE_P(Cases, Mp2SonviaTest,
                         ::testing::Values(SonviaCase{"CbrStereo", 0, 256, 1, 1, 2},
                                           SonviaCase{"CbrMono", 0, 128, 1, 0, 1},
                                           SonviaCase{"VbrStereo", 2, 0, 50, 1, 2},
                                           SonviaCase{"VbrMono", 2, 0, 99, 0, 1},
                                           SonviaCase{"NoSelections", -1, 0, 1, -1, 2},
                                           SonviaCase{"NoBitrateSelected", 0, 0, 1, 1, 2}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace sonvia::test
