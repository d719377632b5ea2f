/*
 * Checks the parts of faac that need no encoding: reading the command line, choosing a container
 * from the output path, and mapping faac's quality numbers to the encoder's scale. Parsing is
 * tested by comparing the fields of the returned options, and bad command lines by a failed result
 * that carries a message. The container and bad-option checks are driven by tables, so a new case
 * is one more row.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "AacContainer.h"
#include "FaacEncoder.h"
#include "FaacOptions.h"

extern "C" {
#include <libavutil/avutil.h>
}

namespace sonvia::enc {
namespace {

using Tags = std::vector<std::pair<std::string, std::string>>;

// The tags are compared as an ordered list, so they must come out in command-line order. --year is
// stored under the key date, the name the tag writer expects.
TEST(ParseFaacOptions, ReadsSonviasMp4CommandLine) {
  const Result<FaacOptions> o =
      ParseFaacOptions({"-q", "150", "--title", "T", "--artist", "A", "--album", "L", "--genre",
                        "G", "--year", "1999", "--track", "7", "-o", "/out/x.m4a", "-"});
  ASSERT_TRUE(o.ok()) << o.message();
  EXPECT_EQ(o.value().quality, 150);
  EXPECT_EQ(o.value().bitrateKbps, 0);
  EXPECT_EQ(o.value().tags, (Tags{{"title", "T"},
                                  {"artist", "A"},
                                  {"album", "L"},
                                  {"genre", "G"},
                                  {"date", "1999"},
                                  {"track", "7"}}));
  EXPECT_EQ(o.value().output, "/out/x.m4a");
  EXPECT_EQ(o.value().input, "-");
}

// A bitrate of 0 stands for quality mode. With -q 50 -b 96 the result is 96 kbit/s; with the two
// swapped, -q must set the bitrate back to 0, or the earlier 96 would still win.
TEST(ParseFaacOptions, EmptyTagsAreLeftOutAndTheLastRateOptionCounts) {
  Result<FaacOptions> o =
      ParseFaacOptions({"-q", "50", "-b", "96", "--title", "", "-o", "a.aac", "-"});
  ASSERT_TRUE(o.ok()) << o.message();
  EXPECT_EQ(o.value().bitrateKbps, 96);
  EXPECT_TRUE(o.value().tags.empty());
  o = ParseFaacOptions({"-b", "96", "-q", "50", "-o", "a.aac", "-"});
  ASSERT_TRUE(o.ok()) << o.message();
  EXPECT_EQ(o.value().bitrateKbps, 0);
  EXPECT_EQ(o.value().quality, 50);
}

// Zero is the one value below the bitrate range that is accepted; 7 is refused in the table
// further down. It leaves the default quality of 100 in force.
TEST(ParseFaacOptions, BitrateZeroMeansNoBitrate) {
  const Result<FaacOptions> o = ParseFaacOptions({"-b", "0", "-o", "a.aac", "-"});
  ASSERT_TRUE(o.ok()) << o.message();
  EXPECT_EQ(o.value().bitrateKbps, 0);
  EXPECT_EQ(o.value().quality, 100);
}

TEST(ParseFaacOptions, DefaultsToQuality100) {
  const Result<FaacOptions> o = ParseFaacOptions({"-o", "a.aac", "-"});
  ASSERT_TRUE(o.ok()) << o.message();
  EXPECT_EQ(o.value().quality, 100);
  EXPECT_EQ(o.value().bitrateKbps, 0);
}

class FaacBadOptionsTest : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(FaacBadOptionsTest, Fail) {
  const Result<FaacOptions> o = ParseFaacOptions(GetParam());
  EXPECT_FALSE(o.ok());
  EXPECT_FALSE(o.message().empty());
}

// The numeric rows sit just outside the limits (9 and 501 for quality, 7 and 577 for bitrate) or
// are no plain number, such as 1e2, which must not be read as 100 or as 1. The others are an
// unknown option, an option at the end without its value, a missing input, a missing output and a
// second input.
INSTANTIATE_TEST_SUITE_P(
    Cases, FaacBadOptionsTest,
    ::testing::Values(std::vector<std::string>{"-q", "9", "-o", "a.aac", "-"},
                      std::vector<std::string>{"-q", "501", "-o", "a.aac", "-"},
                      std::vector<std::string>{"-q", "1e2", "-o", "a.aac", "-"},
                      std::vector<std::string>{"-b", "7", "-o", "a.aac", "-"},
                      std::vector<std::string>{"-b", "577", "-o", "a.aac", "-"},
                      std::vector<std::string>{"-b", "-128", "-o", "a.aac", "-"},
                      std::vector<std::string>{"--comment", "x", "-o", "a.aac", "-"},
                      std::vector<std::string>{"-o", "a.aac", "-", "--title"},
                      std::vector<std::string>{"-o", "a.aac"}, std::vector<std::string>{"-"},
                      std::vector<std::string>{"-o", "a.aac", "-", "b.wav"}));

struct ContainerCase {
  const char* path;
  const char* muxer;  // null: not a container faac writes
  bool tags;
};

// GoogleTest finds this by argument-dependent lookup and prints the path in failure messages
// instead of the struct's raw bytes.
void PrintTo(const ContainerCase& c, std::ostream* os) {
  *os << '"' << c.path << '"';
}

class ContainerForPathTest : public ::testing::TestWithParam<ContainerCase> {};

TEST_P(ContainerForPathTest, FollowsTheExtension) {
  const Result<AacContainer> c = ContainerForPath(GetParam().path);
  // A refused path has no value to look at, so the test must return before value() is called.
  if (GetParam().muxer == nullptr) {
    EXPECT_FALSE(c.ok()) << GetParam().path;
    return;
  }
  ASSERT_TRUE(c.ok()) << c.message();
  EXPECT_STREQ(c.value().muxer, GetParam().muxer);
  EXPECT_EQ(c.value().tags, GetParam().tags);
}

// Upper case counts like lower case. Only a dot in the last path component starts an extension:
// /o.m4a/a has its dot in the folder name and is refused, as are a bare aac and an empty path.
INSTANTIATE_TEST_SUITE_P(Cases, ContainerForPathTest,
                         ::testing::Values(ContainerCase{"/o/a.aac", "adts", false},
                                           ContainerCase{"/o/a.mp4", "mp4", true},
                                           ContainerCase{"/o/a.m4a", "ipod", true},
                                           ContainerCase{"/o/a.m4b", "ipod", true},
                                           ContainerCase{"/o/A.M4A", "ipod", true},
                                           ContainerCase{"/o/a.mp3", nullptr, false},
                                           ContainerCase{"/o/aac", nullptr, false},
                                           ContainerCase{"/o.m4a/a", nullptr, false},
                                           ContainerCase{"", nullptr, false}));

// The scale itself must rise at each step from 10 to 500. The global quality is a whole number, so
// neighbouring qualities may round to the same value; there only a fall is an error.
TEST(FaacQualityScale, Quality100IsTheEncodersQualityOneAndNeverFalls) {
  EXPECT_DOUBLE_EQ(FaacQualityScale(10), 0.1);
  EXPECT_DOUBLE_EQ(FaacQualityScale(100), 1.0);
  EXPECT_DOUBLE_EQ(FaacQualityScale(500), 3.5);
  EXPECT_EQ(GlobalQualityForFaacQuality(100), FF_QP2LAMBDA);
  for (int q = 11; q <= 500; ++q) {
    EXPECT_GT(FaacQualityScale(q), FaacQualityScale(q - 1)) << q;
    EXPECT_GE(GlobalQualityForFaacQuality(q), GlobalQualityForFaacQuality(q - 1)) << q;
  }
}

}  // namespace
}  // namespace sonvia::enc
