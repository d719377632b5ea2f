/*
 * Runs the built faac program as a separate process on generated WAV data and judges it from
 * outside: by exit code, error output, the bytes of the file and what probing and decoding report.
 * The fixture ties the shared encoder test base to faac's path and argument order, and the tests
 * work on files in its temporary folder. Tables cover the encodings that must succeed and the
 * command lines that must fail. Further tests look at tags, box order, bitrates and what is left
 * on disk after an error.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "EncoderArguments.h"
#include "EncoderProgramTest.h"
#include "FfmpegTools.h"
#include "WavBuilder.h"

namespace sonvia::test {
namespace {

const std::string kFaac = std::string(SONVIA_BIN_DIR) + "/faac";

// faac names its output after -o; "-" reads standard input.
std::vector<std::string> FaacOutputArguments(const std::string& out) {
  return {"-o", out, "-"};
}

// The base class gets a function rather than a fixed list because the output path differs from run
// to run and has to stand between -o and the input argument.
class FaacProgram : public EncoderProgramTest {
 protected:
  FaacProgram() : EncoderProgramTest(kFaac, FaacOutputArguments) {}
};

// One encoding that must succeed. expectedRate is kept apart from the tone's own rate because the
// encoder may have to resample.
struct EncodeCase {
  const char* name;
  WavTone tone;
  bool streaming;
  std::vector<std::string> options;
  const char* file;
  const char* format;  // ffprobe format_name
  int expectedRate;
};

void PrintTo(const EncodeCase& c, std::ostream* os) {
  *os << c.name;
}

class FaacEncodeTest : public FaacProgram, public ::testing::WithParamInterface<EncodeCase> {};

// Error output must be empty too, so a warning on a good run fails the test. The 0.1 s tolerance
// leaves room for encoder delay and for padding to whole frames: at 22050 Hz one frame of 1024
// samples lasts about 46 ms, so roughly two frames fit.
TEST_P(FaacEncodeTest, OutputDecodesWithTheSourcesLengthAndChannels) {
  const EncodeCase& c = GetParam();
  const std::string out = dir_.File(c.file);
  const RunResult r = Encode(MakeWav(c.tone, c.streaming), c.options, out);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  auto info = Probe(out);
  EXPECT_EQ(info["format_name"], c.format);
  EXPECT_EQ(info["codec_name"], "aac");
  EXPECT_EQ(info["profile"], "LC");
  EXPECT_EQ(info["sample_rate"], std::to_string(c.expectedRate));
  EXPECT_EQ(info["channels"], std::to_string(c.tone.channels));
  EXPECT_NEAR(DecodedSeconds(out), c.tone.seconds, 0.1);
}

// The rows vary container, channel count, sample size and rate mode. The 37800 Hz source must come
// out at 32000, which is 5800 Hz away, and not at 44100, which is 6300 Hz away.
INSTANTIATE_TEST_SUITE_P(
    Cases, FaacEncodeTest,
    ::testing::Values(
        EncodeCase{"Stereo44kStreamingToM4a",
                   {2, 44100, 16, 2.0},
                   true,
                   {"-q", "100"},
                   "a.m4a",
                   "mov,mp4,m4a,3gp,3g2,mj2",
                   44100},
        EncodeCase{"Mono22kToAdts", {1, 22050, 16, 1.5}, true, {"-b", "64"}, "a.aac", "aac", 22050},
        EncodeCase{"EightBitToMp4",
                   {2, 44100, 8, 1.0},
                   false,
                   {"-q", "80"},
                   "a.mp4",
                   "mov,mp4,m4a,3gp,3g2,mj2",
                   44100},
        EncodeCase{"Stereo48kToM4b",
                   {2, 48000, 16, 1.0},
                   true,
                   {"-b", "192"},
                   "a.m4b",
                   "mov,mp4,m4a,3gp,3g2,mj2",
                   48000},
        EncodeCase{"RateTheEncoderLacksIsResampled",
                   {2, 37800, 16, 1.0},
                   true,
                   {"-q", "100"},
                   "a.m4a",
                   "mov,mp4,m4a,3gp,3g2,mj2",
                   32000},
        // No standard channel configuration: ADTS carries a program config element.
        EncodeCase{
            "SevenChannelsToAdts", {7, 48000, 16, 1.0}, true, {"-b", "320"}, "a.aac", "aac", 48000},
        EncodeCase{"SixChannels",
                   {6, 48000, 16, 1.0},
                   true,
                   {"-b", "320"},
                   "a.m4a",
                   "mov,mp4,m4a,3gp,3g2,mj2",
                   48000}),
    [](const auto& p) { return std::string(p.param.name); });

// All three MP4 extensions are tried because they do not share one muxer: .mp4 uses mp4, .m4a and
// .m4b use ipod. The texts mix two-byte UTF-8 characters with quotes and an ampersand, and must
// come back byte for byte. The --year value is read back under date.
TEST_F(FaacProgram, Mp4ContainersCarryTheTagsUmlautsIncluded) {
  for (const char* name : {"t.mp4", "t.m4a", "t.m4b"}) {
    const std::string out = dir_.File(name);
    const RunResult r =
        Encode(MakeWav({2, 44100, 16, 0.5}, true),
               {"-q", "100", "--title", "Grüße aus Köln", "--artist", "Motörhead", "--album",
                "Ärger & \"Öl\"", "--genre", "Rock", "--year", "1999", "--track", "7"},
               out);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto info = Probe(out);
    EXPECT_EQ(info["TAG:title"], "Grüße aus Köln") << name;
    EXPECT_EQ(info["TAG:artist"], "Motörhead") << name;
    EXPECT_EQ(info["TAG:album"], "Ärger & \"Öl\"") << name;
    EXPECT_EQ(info["TAG:genre"], "Rock") << name;
    EXPECT_EQ(info["TAG:date"], "1999") << name;
    EXPECT_EQ(info["TAG:track"], "7") << name;
  }
}

// Tag options are accepted for .aac and dropped, not refused, so the same command line works for
// any output type.
TEST_F(FaacProgram, AdtsOutputHasNoTags) {
  const std::string out = dir_.File("t.aac");
  const RunResult r =
      Encode(MakeWav({2, 44100, 16, 0.5}, true), {"--title", "Titel", "--artist", "X"}, out);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Bytes bytes = ReadFile(out);
  // Stops the test before the two index reads below if the file is empty or nearly so.
  ASSERT_GT(bytes.size(), 2u);
  EXPECT_EQ(bytes[0], 0xFF);  // an ADTS sync word right at the start: no ID3 or other header
  EXPECT_EQ(bytes[1] & 0xF0, 0xF0);
  // rfind with start position 0 can match only at the beginning of the key, so this is a prefix
  // test.
  for (const auto& [key, value] : Probe(out))
    EXPECT_NE(key.rfind("TAG:", 0), 0u) << key;
}

// The top-level box types of an MP4 file, in order.
std::vector<std::string> TopLevelBoxes(const Bytes& file) {
  std::vector<std::string> boxes;
  size_t pos = 0;
  // Each box starts with a 32-bit big-endian size that counts its own 8 header bytes, then four
  // type characters. pos never passes the end of the file, so the unsigned subtraction cannot
  // wrap.
  while (file.size() - pos >= 8) {
    const uint64_t size =
        (uint64_t{file[pos]} << 24) | (file[pos + 1] << 16) | (file[pos + 2] << 8) | file[pos + 3];
    boxes.emplace_back(file.begin() + static_cast<long>(pos) + 4,
                       file.begin() + static_cast<long>(pos) + 8);
    // The type is already recorded, so the last box is listed even when the walk ends here. Sizes
    // below 8 cannot be stepped over: 0 means up to the end of the file and 1 announces a 64-bit
    // size. A size of 0 taken as a step would loop forever.
    if (size < 8 || size > file.size() - pos) break;
    pos += size;
  }
  return boxes;
}

// A player can start before it has the whole file only if moov precedes mdat. Both boxes must be
// found first, since comparing positions with end() would let a missing mdat pass.
TEST_F(FaacProgram, Mp4IndexComesBeforeTheMedia) {
  for (const char* name : {"i.mp4", "i.m4a"}) {
    const std::string out = dir_.File(name);
    const RunResult r = Encode(MakeWav({2, 44100, 16, 1.0}, true), {"--title", "x"}, out);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> boxes = TopLevelBoxes(ReadFile(out));
    const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
    const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
    ASSERT_NE(moov, boxes.end()) << name;
    ASSERT_NE(mdat, boxes.end()) << name;
    EXPECT_LT(moov, mdat) << name;
  }
}

// The rate comes from the size of the whole file, container included: 48000 bytes for 3 seconds
// are 48000 * 8 / 3 / 1000 = 128 kbit/s. The bounds of 64 and 192 are wide because quality mode
// promises no exact rate.
TEST_F(FaacProgram, HigherQualityGivesMoreBitsAnd100IsNear128kbits) {
  const Bytes wav = MakeWav({2, 44100, 16, 3.0}, true);
  std::vector<double> kbits;
  for (const char* q : {"30", "100", "200"}) {
    const std::string out = dir_.File(std::string("q") + q + ".m4a");
    const RunResult r = Encode(wav, {"-q", q}, out);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    kbits.push_back(static_cast<double>(ReadFile(out).size()) * 8 / 3.0 / 1000);
  }
  EXPECT_LT(kbits[0], kbits[1]);
  EXPECT_LT(kbits[1], kbits[2]);
  EXPECT_GT(kbits[1], 64);
  EXPECT_LT(kbits[1], 192);
}

// ADTS is used because its overhead is a small header per frame, with no index or tags to add to
// the size. The 25 percent margin allows 48 to 80 kbit/s for 64, and 144 to 240 for 192.
TEST_F(FaacProgram, BitrateOptionSetsTheAverageBitrate) {
  const Bytes wav = MakeWav({2, 44100, 16, 3.0}, true);
  for (int kbps : {64, 192}) {
    const std::string out = dir_.File("b" + std::to_string(kbps) + ".aac");
    const RunResult r = Encode(wav, {"-b", std::to_string(kbps)}, out);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const double actual = static_cast<double>(ReadFile(out).size()) * 8 / 3.0 / 1000;
    EXPECT_NEAR(actual, kbps, kbps * 0.25) << kbps;
  }
}

// Help is a success: it goes to standard output with exit code 0, and neither an input nor an
// output is named.
TEST_F(FaacProgram, HelpListsTheOptions) {
  const RunResult r = RunProgram(kFaac, {"--help"});
  EXPECT_EQ(r.exitCode, 0);
  for (const char* option : {"-q", "-b", "--title", "--track", "-o"}) {
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
  }
}

class FaacFailTest : public FaacProgram, public ::testing::WithParamInterface<FailCase> {};

// The caller depends on one line of error text that starts with the program's name, so extra log
// lines from the libraries count as a failure too.
TEST_P(FaacFailTest, ExitsNonZeroWithOneLineAndLeavesNoOutput) {
  const std::vector<std::string> args = InTempDir(GetParam().args);
  std::string output;
  for (const std::string& a : args) {
    if (a.find(dir_.path()) == 0) output = a;
  }
  const RunResult r = Run(args, FailInput(GetParam()));
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(LineCount(r.err), 1) << r.err;
  EXPECT_EQ(r.err.rfind("faac: ", 0), 0u) << r.err;
  if (!output.empty()) {
    EXPECT_FALSE(FileExists(output)) << output;
  }
}

// The rows fail at different stages: reading the options, choosing the container, creating the
// output, opening the input and parsing its header. Garbage input is tried with both an MP4 and an
// ADTS name because the two are written by different muxers.
INSTANTIATE_TEST_SUITE_P(
    Cases, FaacFailTest,
    ::testing::Values(FailCase{"QualityOutOfRange", {"-q", "5", "-o", "@/x.m4a", "-"}, false},
                      FailCase{"UnknownOption", {"--bogus", "-o", "@/x.m4a", "-"}, false},
                      FailCase{"UnknownExtension", {"-o", "@/x.mp3", "-"}, false},
                      FailCase{"MissingFolder", {"-o", "@/no/such/folder/x.m4a", "-"}, false},
                      FailCase{"GarbageInput", {"-o", "@/x.m4a", "-"}, true},
                      FailCase{"GarbageInputAdts", {"-o", "@/x.aac", "-"}, true},
                      FailCase{"MissingInputFile", {"-o", "@/x.m4a", "@/nothing.wav"}, false}),
    [](const auto& p) { return std::string(p.param.name); });

// The folder must still be there afterwards: cleaning up after an error may remove only what the
// program itself created.
TEST_F(FaacProgram, OutputThatIsAFolderFails) {
  const std::string out = dir_.File("folder.m4a");
  ASSERT_TRUE(std::filesystem::create_directory(out));
  const RunResult r = Encode(MakeWav({2, 44100, 16, 0.5}, true), {}, out);
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(LineCount(r.err), 1) << r.err;
  EXPECT_TRUE(std::filesystem::is_directory(out));
}

// Opening /dev/full works but writes to it fail for lack of space, so the error appears only after
// the output has been created. Removing the output takes away the link, not the device. Both
// containers are tried because the MP4 path also moves its media and writes the index at the end.
TEST_F(FaacProgram, WriteErrorFailsAndRemovesThePartialOutput) {
  for (const char* name : {"full.aac", "full.m4a"}) {
    const std::string out = dir_.File(name);
    std::filesystem::create_symlink("/dev/full", out);
    const RunResult r = Encode(MakeWav({2, 44100, 16, 2.0}, true), {}, out);
    EXPECT_NE(r.exitCode, 0) << name;
    EXPECT_EQ(LineCount(r.err), 1) << r.err;
    EXPECT_FALSE(FileExists(out)) << name;
  }
}

// A path in place of "-" has to give the same result, here checked by the decoded length.
TEST_F(FaacProgram, InputFilesWorkLikeStandardInput) {
  const std::string in = Input(MakeWav({1, 44100, 16, 1.0}, false));
  const std::string out = dir_.File("f.m4a");
  const RunResult r = RunProgram(kFaac, {"-o", out, in});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NEAR(DecodedSeconds(out), 1.0, 0.1);
}

// Builds the command line with the application's own argument code, so both sides are tested
// against each other. The texts hold what quoting and option parsing may stumble over: inner
// quotes, a backslash at the very end, a leading dash that looks like an option, and an empty
// text. Four formats in two modes make eight encodings.
TEST_F(FaacProgram, UnderstandsSonviasCommandLines) {
  const TagTexts tags{"AC\\DC \"live\"", "Grüße", "C:\\Alben\\", "-Rock", "", "3/12"};
  const Bytes wav = MakeWav({2, 44100, 16, 0.5}, true);
  const char* const files[] = {"s.aac", "s.mp4", "s.m4a", "s.m4b"};
  for (int format = 0; format < 4; ++format) {
    for (int mode = 0; mode < 2; ++mode) {
      AacOptions options;
      options.mode = mode;
      options.quality = 100;
      options.abrKbps = mode == 0 ? 128 : 0;  // 0: what a list without a selection gives
      options.outFormatIndex = format;
      const std::string out = dir_.File(files[format]);
      const RunResult r = Run(StartedArguments(AacArguments(options, tags, out), "faac"), wav);
      ASSERT_EQ(r.exitCode, 0) << files[format] << " mode " << mode << ": " << r.err;
      auto info = Probe(out);
      EXPECT_EQ(info["codec_name"], "aac");
      // Format 0 is s.aac, and ADTS carries no tags to compare.
      if (format == 0) continue;
      EXPECT_EQ(info["TAG:artist"], tags.artist);
      EXPECT_EQ(info["TAG:title"], tags.title);
      EXPECT_EQ(info["TAG:album"], tags.album);
      EXPECT_EQ(info["TAG:genre"], tags.genre);
      // The empty text must leave the tag out entirely; count tells a missing tag from one that is
      // present but empty.
      EXPECT_EQ(info.count("TAG:date"), 0u);
      EXPECT_EQ(info["TAG:track"], tags.track);
    }
  }
}

}  // namespace
}  // namespace sonvia::test
