/*
 * Checks the steps between the command line and the encoder that need no audio: ParseMp2Options,
 * NearestMp2Bitrate and TwolameVbrLevel. The parser tests pass whole argument lists and compare
 * the resulting fields, while lists that must be refused share one parameterized test that asks
 * for a failure with a message. The bitrate table fixes which valid bitrate a wish is moved to,
 * depending on sample rate and channels. The last test fixes the ends, the middle and the order of
 * the VBR levels.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "Mp2Bitrates.h"
#include "Mp2Options.h"

namespace sonvia::enc {
namespace {

using Tags = std::vector<std::pair<std::string, std::string>>;

// The bitrate, channel mode and quality given here differ from the defaults (192, 0 and -1), so
// the checks below cannot pass on values that were never read.
TEST(ParseMp2Options, ReadsSonviasCbrCommandLine) {
  const Result<Mp2Options> o = ParseMp2Options({"--ignore-tag-errors",
                                                "-b",
                                                "256",
                                                "-m",
                                                "s",
                                                "-q",
                                                "0",
                                                "--tt",
                                                "T",
                                                "--ta",
                                                "A",
                                                "--tl",
                                                "L",
                                                "--tg",
                                                "G",
                                                "--ty",
                                                "1999",
                                                "--tn",
                                                "7",
                                                "-",
                                                "/out/x.mp2"});
  ASSERT_TRUE(o.ok()) << o.message();
  EXPECT_FALSE(o.value().vbr);
  EXPECT_EQ(o.value().bitrateKbps, 256);
  EXPECT_EQ(o.value().channelMode, 's');
  EXPECT_EQ(o.value().quality, 0);
  // The pairs hold the ID3v2 frame ids, not the option names, and must come in the order of the
  // command line.
  EXPECT_EQ(o.value().tags, (Tags{{"TIT2", "T"},
                                  {"TPE1", "A"},
                                  {"TALB", "L"},
                                  {"TCON", "G"},
                                  {"TYER", "1999"},
                                  {"TRCK", "7"}}));
  EXPECT_EQ(o.value().input, "-");
  EXPECT_EQ(o.value().output, "/out/x.mp2");
}

TEST(ParseMp2Options, ReadsSonviasVbrCommandLineWithEmptyTagsLeftOut) {
  // Mixes the attached "-V50" with separate values. Each empty text must be consumed together with
  // its option and leave no entry in tags, so just the artist remains.
  const Result<Mp2Options> o = ParseMp2Options(
      {"-v", "-V50", "-B", "384",  "-m", "m",    "-q", "9",    "--tt", "",  "--ta",
       "A",  "--tl", "",   "--tg", "",   "--ty", "",   "--tn", "",     "-", "x.mp2"});
  ASSERT_TRUE(o.ok()) << o.message();
  EXPECT_TRUE(o.value().vbr);
  EXPECT_EQ(o.value().vbrQuality, 50);
  EXPECT_EQ(o.value().maxVbrKbps, 384);
  EXPECT_EQ(o.value().channelMode, 'm');
  EXPECT_EQ(o.value().tags, (Tags{{"TPE1", "A"}}));
}

TEST(ParseMp2Options, TakesValuesAttachedOrSeparate) {
  // "-V 7" stands without -v, and the attached forms need the value cut off behind the letter:
  // "-b128" gives 128.
  const Result<Mp2Options> o = ParseMp2Options({"-b128", "-ms", "-q5", "-V", "7", "in.wav", "o"});
  ASSERT_TRUE(o.ok()) << o.message();
  EXPECT_EQ(o.value().bitrateKbps, 128);
  EXPECT_EQ(o.value().channelMode, 's');
  EXPECT_EQ(o.value().quality, 5);
  EXPECT_TRUE(o.value().vbr);  // -V alone asks for VBR, as in lame
  EXPECT_EQ(o.value().vbrQuality, 7);
  EXPECT_EQ(o.value().input, "in.wav");
}

TEST(ParseMp2Options, WhatAListWithoutSelectionGivesIsAccepted) {
  // The MP3 argument builder writes "-m" without a letter and 0 kbit/s for such lists.
  const Result<Mp2Options> o = ParseMp2Options({"-b", "0", "-m", "-q", "0", "-", "x.mp2"});
  ASSERT_TRUE(o.ok()) << o.message();
  // "-m" is followed by "-q" here, so it has no letter and must leave "-q 0" to be read as an
  // option of its own.
  EXPECT_EQ(o.value().channelMode, 0);
  // The parser hands the 0 on unchanged; moving it to a valid bitrate is the work of
  // NearestMp2Bitrate.
  EXPECT_EQ(o.value().bitrateKbps, 0);
  EXPECT_EQ(o.value().quality, 0);
  EXPECT_EQ(o.value().input, "-");
}

TEST(ParseMp2Options, DefaultsFollowTheSource) {
  const Result<Mp2Options> o = ParseMp2Options({"-", "x.mp2"});
  ASSERT_TRUE(o.ok()) << o.message();
  EXPECT_FALSE(o.value().vbr);
  EXPECT_EQ(o.value().bitrateKbps, 192);
  // 0 means that neither mono nor stereo was asked for, so the source decides.
  EXPECT_EQ(o.value().channelMode, 0);
}

class Mp2BadOptionsTest : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(Mp2BadOptionsTest, Fail) {
  const Result<Mp2Options> o = ParseMp2Options(GetParam());
  EXPECT_FALSE(o.ok());
  // The text is what the user gets to see, so a failure without one counts as an error too.
  EXPECT_FALSE(o.message().empty());
}

// The numbers lie just outside their ranges: 0 and 100 for -V (1 to 99), 10 for -q (0 to 9), -1
// for -b. "--tx" is not among the tag options, and a "--tt" at the end lacks its value. The last
// three lists have no output, one file name too many, and "-" as the output, which must be a file.
INSTANTIATE_TEST_SUITE_P(Cases, Mp2BadOptionsTest,
                         ::testing::Values(std::vector<std::string>{"-V0", "-", "x.mp2"},
                                           std::vector<std::string>{"-V", "100", "-", "x.mp2"},
                                           std::vector<std::string>{"-q", "10", "-", "x.mp2"},
                                           std::vector<std::string>{"-m", "j", "-", "x.mp2"},
                                           std::vector<std::string>{"-m", "x", "-", "x.mp2"},
                                           std::vector<std::string>{"-b", "-1", "-", "x.mp2"},
                                           std::vector<std::string>{"-b", "abc", "-", "x.mp2"},
                                           std::vector<std::string>{"--tx", "T", "-", "x.mp2"},
                                           std::vector<std::string>{"-", "x.mp2", "--tt"},
                                           std::vector<std::string>{"-"},
                                           std::vector<std::string>{"-", "x.mp2", "y.mp2"},
                                           std::vector<std::string>{"-", "-"}));

// The bitrate asked for, the sample rate and channels of the output, and the bitrate that must be
// chosen.
struct BitrateCase {
  int kbps, rate, channels, expected;
};

void PrintTo(const BitrateCase& c, std::ostream* os) {
  *os << c.kbps << " kbit/s, " << c.rate << " Hz, " << c.channels << " ch";
}

class NearestMp2BitrateTest : public ::testing::TestWithParam<BitrateCase> {};

TEST_P(NearestMp2BitrateTest, PicksAValidLayerTwoBitrate) {
  const BitrateCase& c = GetParam();
  EXPECT_EQ(NearestMp2Bitrate(c.kbps, c.rate, c.channels), c.expected)
      << c.kbps << " kbit/s at " << c.rate << " Hz, " << c.channels << " ch";
}

// The valid bitrates depend on both rate and channels. 150 becomes 160 at 44100 Hz stereo but 144
// at 22050 Hz, where 144 exists and is nearer. 384 stays in stereo and drops to 192 in mono.
// Wishes beyond either end go to the last valid value: 1000 gives 384, and 0, which "-b 0" leaves
// in the options, gives 32 in mono.
INSTANTIATE_TEST_SUITE_P(
    Cases, NearestMp2BitrateTest,
    ::testing::Values(BitrateCase{128, 44100, 2, 128}, BitrateCase{384, 48000, 2, 384},
                      BitrateCase{80, 44100, 2, 96},  // 80 is mono only; 64 and 96 tie
                      BitrateCase{48, 32000, 2, 64}, BitrateCase{32, 32000, 1, 32},
                      BitrateCase{384, 44100, 1, 192}, BitrateCase{224, 48000, 1, 192},
                      BitrateCase{150, 44100, 2, 160}, BitrateCase{1000, 44100, 2, 384},
                      BitrateCase{1, 44100, 2, 64}, BitrateCase{0, 44100, 1, 32},
                      BitrateCase{256, 22050, 2, 160}, BitrateCase{192, 24000, 1, 160},
                      BitrateCase{8, 16000, 1, 8}, BitrateCase{144, 16000, 2, 144},
                      BitrateCase{150, 22050, 2, 144}));

TEST(TwolameVbrLevel, SpansTheWholeLevelRangeInOrder) {
  EXPECT_DOUBLE_EQ(TwolameVbrLevel(1), -10.0);
  EXPECT_DOUBLE_EQ(TwolameVbrLevel(50), 0.0);
  EXPECT_DOUBLE_EQ(TwolameVbrLevel(99), 10.0);
  // Each step must be strictly greater, so no two qualities share a level. q starts at 2 because
  // it is compared with q - 1, and 1 is the lowest quality.
  for (int q = 2; q <= 99; ++q)
    EXPECT_GT(TwolameVbrLevel(q), TwolameVbrLevel(q - 1));
}

}  // namespace
}  // namespace sonvia::enc
