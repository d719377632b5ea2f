/*
 * Pins how command lines are quoted, joined and split by the Windows rules for backslashes and
 * double quotes. Quoting is checked against literal results and then undone by the splitter, so
 * the two functions also have to agree with each other. Joining is checked the same way, once as
 * literal text and once as a round trip over values that are hard to quote. A last table gives the
 * splitter lines that the quoting function would not produce, such as runs of blanks or an
 * unterminated quote.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "CommandLine.h"

namespace sonvia {
namespace {

// The name becomes part of the gtest name, so it may hold only letters, digits and underscores and
// must be unique in its table.
struct QuoteCase {
  const char* name;
  std::string value;
  std::string quoted;
};

void PrintTo(const QuoteCase& c, std::ostream* os) {
  *os << c.name;
}

class QuoteArgumentTest : public ::testing::TestWithParam<QuoteCase> {};

// Backslashes are doubled only where a double quote follows, including the closing one. In
// BackslashBeforeQuote the value a\"b has its backslash doubled and its quote escaped, which puts
// three backslashes before the quote. In BackslashInside they stay single.
TEST_P(QuoteArgumentTest, FollowsTheWindowsRule) {
  EXPECT_EQ(QuoteArgument(GetParam().value), GetParam().quoted);
}

TEST_P(QuoteArgumentTest, SplitGivesTheValueBack) {
  // An empty value has to come back as one empty argument and not as none; the size check also
  // guards split[0].
  const std::vector<std::string> split = SplitCommandLine(QuoteArgument(GetParam().value));
  ASSERT_EQ(split.size(), 1u);
  EXPECT_EQ(split[0], GetParam().value);
}

// The expected texts are escaped once more for C++: in BackslashAtEnd the literal ends in two real
// backslashes and the closing quote, so that the quote is not read as escaped.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuoteArgumentTest,
    ::testing::Values(QuoteCase{"Plain", "abc", "\"abc\""}, QuoteCase{"Empty", "", "\"\""},
                      QuoteCase{"Spaces", "Die Ärzte - Schrei nach Liebe",
                                "\"Die Ärzte - Schrei nach Liebe\""},
                      QuoteCase{"DoubleQuote", "12\" Mix", "\"12\\\" Mix\""},
                      QuoteCase{"OnlyQuotes", "\"\"", "\"\\\"\\\"\""},
                      QuoteCase{"BackslashInside", "C:\\Musik\\a.mp3", "\"C:\\Musik\\a.mp3\""},
                      QuoteCase{"BackslashBeforeQuote", "a\\\"b", "\"a\\\\\\\"b\""},
                      QuoteCase{"TwoBackslashesBeforeQuote", "a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
                      QuoteCase{"BackslashAtEnd", "C:\\Musik\\", "\"C:\\Musik\\\\\""},
                      QuoteCase{"TwoBackslashesAtEnd", "x\\\\", "\"x\\\\\\\\\""},
                      QuoteCase{"NonAscii", "Grüße 日本", "\"Grüße 日本\""},
                      QuoteCase{"LeadingDash", "-V4", "\"-V4\""},
                      QuoteCase{"TabInside", "a\tb", "\"a\tb\""}),
    [](const auto& p) { return std::string(p.param.name); });

// The flag in CommandArg decides about quoting, not the content. An empty value therefore has to
// be marked, or nothing of it would remain between the spaces.
TEST(JoinCommandLine, QuotesOnlyMarkedArgumentsAndUsesSingleSpaces) {
  const std::vector<CommandArg> args{{"lame.exe", false}, {"-b", false}, {"128", false},
                                     {"--tt", false},     {"", true},    {"a \"b\"", true}};
  EXPECT_EQ(JoinCommandLine(args), "lame.exe -b 128 --tt \"\" \"a \\\"b\\\"\"");
}

TEST(JoinCommandLine, EmptyListGivesEmptyLine) {
  EXPECT_EQ(JoinCommandLine({}), "");
}

// Arguments without the mark hold no blanks or quotes, since those would not survive the split.
// The marked ones cover an empty value, quotes, a trailing backslash, backslashes before a quote,
// and outer and repeated blanks.
TEST(SplitCommandLine, RoundTripKeepsEveryValue) {
  const std::vector<CommandArg> args{{"faac", false},
                                     {"-q", false},
                                     {"100", false},
                                     {"--title", false},
                                     {"", true},
                                     {"--artist", false},
                                     {"\"quoted\"", true},
                                     {"--album", false},
                                     {"back\\slash\\", true},
                                     {"--genre", false},
                                     {"\\\\\"", true},
                                     {"--year", false},
                                     {"Ä ö ü ß", true},
                                     {"-o", false},
                                     {"/tmp/out dir/x.m4a", true},
                                     {"-", false},
                                     {"  two  spaces ", true}};
  std::vector<std::string> values;
  for (const CommandArg& a : args)
    values.push_back(a.value);
  EXPECT_EQ(SplitCommandLine(JoinCommandLine(args)), values);
}

// A raw line and the arguments it must give; the line need not be one that JoinCommandLine would
// write.
struct SplitCase {
  const char* name;
  std::string line;
  std::vector<std::string> args;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
  *os << c.name;
}

class SplitCommandLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, SplitsByTheWindowsRules) {
  EXPECT_EQ(SplitCommandLine(GetParam().line), GetParam().args);
}

// Quotes switch blanks between separating and literal without ending a word, so ab"c d"e is one
// argument, abc de. Inside quotes a doubled quote stands for one literal quote. An empty line
// gives no argument, while an empty pair of quotes gives an empty one.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitCommandLineTest,
    ::testing::Values(SplitCase{"RunsOfBlanksSeparateOnce", "a   b\t\tc", {"a", "b", "c"}},
                      SplitCase{"LeadingAndTrailingBlanks", "  a b  ", {"a", "b"}},
                      SplitCase{"EmptyLine", "", {}},
                      SplitCase{"EmptyQuotedArgument", "x \"\" y", {"x", "", "y"}},
                      SplitCase{"QuotesJoinInsideAWord", "ab\"c d\"e", {"abc de"}},
                      SplitCase{"BackslashesWithoutQuoteStayLiteral", "a\\\\b", {"a\\\\b"}},
                      SplitCase{"UnterminatedQuoteRunsToEnd", "x \"a b", {"x", "a b"}},
                      SplitCase{"DoubledQuoteInsideQuotes", "\"a\"\"b\"", {"a\"b"}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace sonvia
