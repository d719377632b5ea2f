/*
 * Checks the argument lists built for LAME, oggenc and faac by comparing them as text; no encoder
 * is started. Rendering folds the quoted flag of a CommandArg into its string, so one vector
 * comparison covers wording, order and quoting together. The table-driven suites share one set of
 * tag texts and join the fixed tag block to the parts that vary with the options. Separate tests
 * cover empty tags, a round trip through joining and splitting the command line, and the way dates
 * and track numbers are cut down for the encoders.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "EncoderArguments.h"

namespace sonvia {
namespace {

// Quoted values are shown in «», bare ones as they stand.
std::vector<std::string> Render(const std::vector<CommandArg>& args) {
  std::vector<std::string> out;
  // A quoted Title becomes «Title» while a bare -q stays -q, so a lost or extra quoted flag fails
  // the comparison just as a wrong text does.
  for (const CommandArg& a : args)
    out.push_back(a.quoted ? "«" + a.value + "»" : a.value);
  return out;
}

// Positional: artist comes before title here, while the expected lists below start with the title.
// The six texts differ from one another, so two swapped fields show up.
const TagTexts kTags{"Artist", "Title", "Album", "Genre", "1999", "7"};
const std::vector<std::string> kLameTags{"--tt", "«Title»", "--ta", "«Artist»", "--tl", "«Album»",
                                         "--tg", "«Genre»", "--ty", "«1999»",   "--tn", "«7»"};

// Takes the first list by value, so the shared tag constants stay unchanged when passed in and
// calls can be nested.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One row of the LAME table. It holds just the part that depends on the options; the test itself
// appends the tags, the input dash and the output path.
struct Mp3Case {
  const char* name;
  Mp3Options options;
  std::vector<std::string> head;  // everything before the tags
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// the struct. Failure messages then show the case name instead of a dump of bytes.
void PrintTo(const Mp3Case& c, std::ostream* os) {
  *os << c.name;
}

class Mp3ArgumentsTest : public ::testing::TestWithParam<Mp3Case> {};

TEST_P(Mp3ArgumentsTest, BuildsTheLameCommandLine) {
  // The bare dash makes LAME read standard input. The path contains a blank and must still be a
  // single quoted argument.
  const std::vector<std::string> expected =
      Concat(Concat(GetParam().head, kLameTags), {"-", "«/out/a b.mp3»"});
  EXPECT_EQ(Render(Mp3Arguments(GetParam().options, kTags, "/out/a b.mp3")), expected);
}

// The mode picks which numbers reach the command line: 0 takes cbr, 1 takes abr, 2 takes vbrQ and
// maxVbr. Rows also fill fields their mode ignores, so a mix-up shows: Abr160 passes cbr 128 and
// abr 160 and expects 160 alone. The program name is left at its default, which the rows expect to
// be lame.exe.
Mp3Options Mp3(int mode, int cbr, int abr, int vbrQ, int maxVbr, int channel, int quality) {
  Mp3Options o;
  o.mode = mode;
  o.cbrKbps = cbr;
  o.abrKbps = abr;
  o.vbrQuality = vbrQ;
  o.maxVbrKbps = maxVbr;
  o.channelIndex = channel;
  o.qualityIndex = quality;
  return o;
}

// The fixed 384 is the VBR maximum, so it appears as -B 384 in the mode 2 row and leaves no trace
// in the mode 0 row.
Mp3Options Mp2(int mode, int cbr, int vbrQ, int channel) {
  Mp3Options o = Mp3(mode, cbr, 0, vbrQ, 384, channel, 0);
  o.program = "sonvia-mp2";
  return o;
}

// Channel indices 0 to 4 map to the letters m, s, j, f and d. Modes 3 and -1 write no bitrate
// arguments, yet the channel and quality arguments still follow. The case names become parts of
// test names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Mp3ArgumentsTest,
    ::testing::Values(
        Mp3Case{"Cbr128Stereo",
                Mp3(0, 128, 0, 0, 0, 1, 5),
                {"lame.exe", "--ignore-tag-errors", "-b", "128", "-m", "s", "-q", "5"}},
        Mp3Case{"Abr160",
                Mp3(1, 128, 160, 0, 0, 1, 2),
                {"lame.exe", "--ignore-tag-errors", "--abr", "160", "-m", "s", "-q", "2"}},
        Mp3Case{
            "Vbr4Max192",
            Mp3(2, 128, 160, 4, 192, 0, 0),
            {"lame.exe", "--ignore-tag-errors", "-v", "-V4", "-B", "192", "-m", "m", "-q", "0"}},
        Mp3Case{"UnknownModeWritesNoModeArguments",
                Mp3(3, 128, 160, 4, 192, 1, 9),
                {"lame.exe", "--ignore-tag-errors", "-m", "s", "-q", "9"}},
        Mp3Case{"NoModeSelected",
                Mp3(-1, 128, 160, 4, 192, 1, 9),
                {"lame.exe", "--ignore-tag-errors", "-m", "s", "-q", "9"}},
        Mp3Case{"ChannelMono",
                Mp3(0, 8, 0, 0, 0, 0, 0),
                {"lame.exe", "--ignore-tag-errors", "-b", "8", "-m", "m", "-q", "0"}},
        Mp3Case{"ChannelJoint",
                Mp3(0, 8, 0, 0, 0, 2, 0),
                {"lame.exe", "--ignore-tag-errors", "-b", "8", "-m", "j", "-q", "0"}},
        Mp3Case{"ChannelForcedJoint",
                Mp3(0, 8, 0, 0, 0, 3, 0),
                {"lame.exe", "--ignore-tag-errors", "-b", "8", "-m", "f", "-q", "0"}},
        Mp3Case{"ChannelDual",
                Mp3(0, 8, 0, 0, 0, 4, 0),
                {"lame.exe", "--ignore-tag-errors", "-b", "8", "-m", "d", "-q", "0"}},
        Mp3Case{"ChannelOutOfRangeWritesNoLetter",
                Mp3(0, 8, 0, 0, 0, 5, 0),
                {"lame.exe", "--ignore-tag-errors", "-b", "8", "-m", "-q", "0"}},
        Mp3Case{"ChannelNoneSelected",
                Mp3(0, 8, 0, 0, 0, -1, 0),
                {"lame.exe", "--ignore-tag-errors", "-b", "8", "-m", "-q", "0"}},
        Mp3Case{"Mp2Cbr",
                Mp2(0, 256, 1, 1),
                {"sonvia-mp2", "--ignore-tag-errors", "-b", "256", "-m", "s", "-q", "0"}},
        Mp3Case{"Mp2Vbr",
                Mp2(2, 256, 50, 0),
                {"sonvia-mp2", "--ignore-tag-errors", "-v", "-V50", "-B", "384", "-m", "m", "-q",
                 "0"}}),
    [](const auto& p) { return std::string(p.param.name); });

// Dropping an empty value would make the encoder take the next option as the tag text, so the
// empty argument has to stay. Default options are pinned as well: CBR at 0 kbps, mono, quality 0.
TEST(Mp3Arguments, EmptyTagsStillGiveTheirOptionsWithEmptyQuotedValues) {
  const std::vector<CommandArg> args = Mp3Arguments(Mp3Options{}, TagTexts{}, "o.mp3");
  const std::vector<std::string> expected{"lame.exe", "--ignore-tag-errors",
                                          "-b",       "0",
                                          "-m",       "m",
                                          "-q",       "0",
                                          "--tt",     "«»",
                                          "--ta",     "«»",
                                          "--tl",     "«»",
                                          "--tg",     "«»",
                                          "--ty",     "«»",
                                          "--tn",     "«»",
                                          "-",        "«o.mp3»"};
  EXPECT_EQ(Render(args), expected);
}

TEST(Mp3Arguments, TagTextsReachTheEncoderUnchangedAsOneArgumentEach) {
  // Texts that break careless quoting: an inner quote, a final backslash that could swallow the
  // closing quote, non-ASCII letters, a leading dash, and an empty text that could vanish when
  // split.
  const TagTexts tags{"AC\"DC", "C:\\dir\\", "Grüße", "-x", "", "7/12"};
  const std::vector<std::string> split =
      SplitCommandLine(JoinCommandLine(Mp3Arguments(Mp3Options{}, tags, "/o/ä \"q\".mp3")));
  // Eight arguments come before the tags, so the title option sits at 8 and its value at 9, and
  // further values follow at odd positions up to 19. The dash is at 20 and the path at 21. The
  // assertion ends the test before a shorter list could be indexed past its end.
  ASSERT_EQ(split.size(), 22u);
  EXPECT_EQ(split[9], "C:\\dir\\");
  EXPECT_EQ(split[11], "AC\"DC");
  EXPECT_EQ(split[13], "Grüße");
  EXPECT_EQ(split[15], "-x");
  EXPECT_EQ(split[17], "");
  EXPECT_EQ(split[19], "7/12");
  EXPECT_EQ(split[21], "/o/ä \"q\".mp3");
}

// ID3v2.3 takes a four-digit year; a track numbered 0, or not at all, is none.
TEST(EncoderTags, LameGetsTheYearOfAFullDateAndNoTrackZero) {
  // The number decides whether the cell is kept, but a kept cell passes unaltered: "03" keeps its
  // zero, " 7" its blank and "3/12" its total. "0/12" counts as track zero and becomes empty.
  const std::pair<const char*, const char*> tracks[] = {
      {"3", "3"}, {"03", "03"}, {"3/12", "3/12"}, {" 7", " 7"}, {"0", ""},
      {"", ""},   {" ", ""},    {"x", ""},        {"-1", ""},   {"0/12", ""}};
  for (const auto& [cell, argument] : tracks)
    EXPECT_EQ(TrackArgument(cell), argument) << cell;
  // A text that does not begin with four digits goes through whole, as "ca. 1990" and "20" show.
  const std::pair<const char*, const char*> years[] = {
      {"2024-05-17", "2024"}, {"1999", "1999"}, {"ca. 1990", "ca. 1990"}, {"20", "20"}};
  for (const auto& [cell, argument] : years)
    EXPECT_EQ(YearArgument(cell), argument) << cell;

  // The same date and track go to all three encoders: LAME's year is shortened, oggenc and faac
  // get the full date, and track 0 is emptied for each of them.
  const TagTexts tags{"A", "T", "L", "G", "2024-05-17", "0"};
  // Returns the argument behind the first match. An absent option, or one with nothing after it,
  // gives "?", which cannot equal a value rendered in «», so the check fails without reading past
  // the end.
  const auto after = [](const std::vector<std::string>& args, const std::string& option) {
    const auto it = std::find(args.begin(), args.end(), option);
    return it == args.end() || it + 1 == args.end() ? std::string("?") : *(it + 1);
  };
  const std::vector<std::string> lame = Render(Mp3Arguments(Mp3Options{}, tags, "o.mp3"));
  EXPECT_EQ(after(lame, "--ty"), "«2024»");
  EXPECT_EQ(after(lame, "--tn"), "«»");
  const std::vector<std::string> ogg = Render(OggArguments(OggOptions{}, tags, "o.ogg"));
  EXPECT_EQ(after(ogg, "-d"), "«2024-05-17»");
  EXPECT_EQ(after(ogg, "-N"), "«»");
  AacOptions mp4;
  // Format index 0 writes no tags, so another index is needed for the year and track to appear.
  mp4.outFormatIndex = 2;
  const std::vector<std::string> faac = Render(AacArguments(mp4, tags, "o.m4a"));
  EXPECT_EQ(after(faac, "--year"), "«2024-05-17»");
  EXPECT_EQ(after(faac, "--track"), "«»");
}

const std::vector<std::string> kOggTags{"-t", "«Title»", "-a", "«Artist»", "-l", "«Album»",
                                        "-G", "«Genre»", "-d", "«1999»",   "-N", "«7»"};

// Two varying parts are needed because the tags stand between them: the channel argument goes
// ahead of the tags and the mode arguments behind.
struct OggCase {
  const char* name;
  OggOptions options;
  std::vector<std::string> channel;  // between program and tags
  std::vector<std::string> mode;     // between tags and -o
};

void PrintTo(const OggCase& c, std::ostream* os) {
  *os << c.name;
}

class OggArgumentsTest : public ::testing::TestWithParam<OggCase> {};

TEST_P(OggArgumentsTest, BuildsTheOggencCommandLine) {
  std::vector<std::string> expected = Concat({"oggenc"}, GetParam().channel);
  // Builds the list from left to right: program, channel, tags, mode, output path, then the dash
  // for standard input.
  expected = Concat(Concat(Concat(expected, kOggTags), GetParam().mode), {"-o", "«x.ogg»", "-"});
  EXPECT_EQ(Render(OggArguments(GetParam().options, kTags, "x.ogg")), expected);
}

// Mode 0 uses quality, 1 the minimum and maximum, 2 cbr. Quality is in tenths, so 45 is written as
// 4.5. The 8s in the table are fillers that would surface if the wrong field were read.
OggOptions Ogg(int mode, int quality, int minK, int maxK, int cbr, int channel) {
  OggOptions o;
  o.mode = mode;
  o.quality = quality;
  o.minKbps = minK;
  o.maxKbps = maxK;
  o.cbrKbps = cbr;
  o.channelIndex = channel;
  return o;
}

// Index 0 adds --downmix, while 1 and -1 add nothing. Mode 3 leaves the mode part empty, but the
// output arguments remain.
INSTANTIATE_TEST_SUITE_P(
    Cases, OggArgumentsTest,
    ::testing::Values(
        OggCase{"StereoQuality40", Ogg(0, 40, 8, 8, 8, 1), {}, {"-q", "4"}},
        OggCase{
            "MonoDownmixesRightAfterProgram", Ogg(0, 45, 8, 8, 8, 0), {"--downmix"}, {"-q", "4.5"}},
        OggCase{"MinMax128", Ogg(1, 40, 128, 128, 8, 1), {}, {"-m", "128", "-M", "128"}},
        OggCase{"Cbr192", Ogg(2, 40, 8, 8, 192, 1), {}, {"-b", "192"}},
        OggCase{"UnknownModeWritesNoModeArguments", Ogg(3, 40, 8, 8, 192, 1), {}, {}},
        OggCase{"NoChannelSelectedIsNotMono", Ogg(2, 40, 8, 8, 192, -1), {}, {"-b", "192"}}),
    [](const auto& p) { return std::string(p.param.name); });

struct QualityCase {
  int slider;
  const char* text;
};

void PrintTo(const QualityCase& c, std::ostream* os) {
  *os << c.slider;
}

class OggQualityTextTest : public ::testing::TestWithParam<QualityCase> {};

TEST_P(OggQualityTextTest, DividesByTenWithADot) {
  EXPECT_EQ(OggQualityText(GetParam().slider), GetParam().text);
}

// Whole results carry no decimals: 40 gives "4", not "4.0". The row for -5 matters because integer
// division of -5 by 10 yields 0, which has lost the sign that "-0.5" needs.
INSTANTIATE_TEST_SUITE_P(Cases, OggQualityTextTest,
                         ::testing::Values(QualityCase{0, "0"}, QualityCase{5, "0.5"},
                                           QualityCase{10, "1"}, QualityCase{40, "4"},
                                           QualityCase{45, "4.5"}, QualityCase{99, "9.9"},
                                           QualityCase{100, "10"}, QualityCase{-5, "-0.5"},
                                           QualityCase{-10, "-1"}));

const std::vector<std::string> kAacTags{"--title", "«Title»", "--artist", "«Artist»",
                                        "--album", "«Album»", "--genre",  "«Genre»",
                                        "--year",  "«1999»",  "--track",  "«7»"};

// Holds the complete expected list, since the format decides whether the tag block is there at
// all.
struct AacCase {
  const char* name;
  AacOptions options;
  const char* path;
  std::vector<std::string> expected;
};

void PrintTo(const AacCase& c, std::ostream* os) {
  *os << c.name;
}

class AacArgumentsTest : public ::testing::TestWithParam<AacCase> {};

TEST_P(AacArgumentsTest, BuildsTheFaacCommandLine) {
  EXPECT_EQ(Render(AacArguments(GetParam().options, kTags, GetParam().path)), GetParam().expected);
}

// Mode 0 writes the quality; the rows with 1 and -1 both write the bitrate. Unlike the oggenc
// slider, quality is not divided: 500 stays "500".
AacOptions Aac(int mode, int quality, int abr, int format) {
  AacOptions o;
  o.mode = mode;
  o.quality = quality;
  o.abrKbps = abr;
  o.outFormatIndex = format;
  return o;
}

// For the rows whose format carries tags. The path is wrapped in «» by hand to match what Render
// gives for a quoted value.
std::vector<std::string> WithTags(std::vector<std::string> head, const char* path) {
  return Concat(Concat(head, kAacTags), {"-o", std::string("«") + path + "»", "-"});
}

// The format index decides about tags, not the file name: index 0 gets none, while the last row,
// also named a.aac but with index -1, gets them all.
INSTANTIATE_TEST_SUITE_P(
    Cases, AacArgumentsTest,
    ::testing::Values(AacCase{"AbrAacHasNoTags",
                              Aac(1, 100, 128, 0),
                              "a.aac",
                              {"faac", "-b", "128", "-o", "«a.aac»", "-"}},
                      AacCase{"QualityAacHasNoTags",
                              Aac(0, 10, 128, 0),
                              "a.aac",
                              {"faac", "-q", "10", "-o", "«a.aac»", "-"}},
                      AacCase{"QualityMp4HasAllTags", Aac(0, 100, 128, 1), "a.mp4",
                              WithTags({"faac", "-q", "100"}, "a.mp4")},
                      AacCase{"QualityIsNotScaled", Aac(0, 500, 128, 2), "a.m4a",
                              WithTags({"faac", "-q", "500"}, "a.m4a")},
                      AacCase{"AnyOtherModeIsAbr", Aac(-1, 100, 64, 3), "a.m4b",
                              WithTags({"faac", "-b", "64"}, "a.m4b")},
                      AacCase{"NoFormatSelectedStillGetsTags", Aac(1, 100, 64, -1), "a.aac",
                              WithTags({"faac", "-b", "64"}, "a.aac")}),
    [](const auto& p) { return std::string(p.param.name); });

// Three leading arguments, twelve for the tags and three at the end make 18; empty texts remove
// none of them.
TEST(AacArguments, Mp4WithEmptyTagsGivesAllSixEmptyQuotedValues) {
  const std::vector<std::string> expected{
      "faac",    "-q", "100",    "--title", "«»",      "--artist", "«»", "--album", "«»",
      "--genre", "«»", "--year", "«»",      "--track", "«»",       "-o", "«a.m4a»", "-"};
  EXPECT_EQ(Render(AacArguments(Aac(0, 100, 0, 2), TagTexts{}, "a.m4a")), expected);
}

}  // namespace
}  // namespace sonvia
