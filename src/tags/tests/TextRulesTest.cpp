/*
 * Pins down the small text rules the tag readers share: which texts count as numbers, what is
 * trimmed, and how Windows-1252, UTF-16 and damaged UTF-8 are converted. The tests are tables or
 * single calls on plain strings, with no files.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TextCodec.h"
#include "TextRules.h"

namespace sonvia::tags {
namespace {

using namespace std::literals;

// An empty value means that the text is no number, which is different from 0.
struct IntegerCase {
  std::string text;
  std::optional<std::int32_t> value;
};

TEST(IntegerValue, FollowsTheNumberRule) {
  // Blanks may lead but not follow, and a NUL ends the text. Hexadecimal may fill all 32 bits, so
  // "$FFFFFFFF" is -1, while a decimal number must fit the signed range.
  const IntegerCase cases[] = {
      {"7", 7},
      {"07", 7},
      {"$10", 16},
      {"x1F", 31},
      {"X1f", 31},
      {"0x1f", 31},
      {"0X10", 16},
      {"+5", 5},
      {"-1", -1},
      {"   12", 12},
      {"12 ", {}},
      {"A7", {}},
      {"", {}},
      {"-", {}},
      {"$", {}},
      {"0x", {}},
      {"2147483647", 2147483647},
      {"2147483648", {}},
      {"-2147483648", INT32_MIN},
      {"$FFFFFFFF", -1},
      {"$100000000", {}},
      {"5\0junk"s, 5},
      {"\0"
       "5"s,
       {}},
      {"99999999999999999999", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IntegerValue(c.text), c.value) << '"' << c.text << '"';
}

TEST(TrackNumber, TakesThePartBeforeTheSlashAsLowEightBits) {
  // The low eight bits of 300 are 300 - 256 = 44, and those of -1 are 255. Text that is no number
  // gives 0.
  const std::pair<std::string, int> cases[] = {{"7/12", 7}, {" 7 ", 7}, {"300", 44}, {"-1", 255},
                                               {"five", 0}, {"", 0},    {"/3", 0}};
  for (const auto& [text, track] : cases)
    EXPECT_EQ(TrackNumber(text), track) << text;
}

TEST(TrimBlank, RemovesControlBytesAndSpacesAtBothEnds) {
  EXPECT_EQ(TrimBlank("\x01\0 Song \t\0"s), "Song");
  EXPECT_EQ(TrimBlank("a\0b"s), "a\0b"s);
  EXPECT_EQ(TrimTrailingBlank("  Song  "), "  Song");
  // The sv suffix keeps the NULs at both ends; without it the view would be empty.
  EXPECT_EQ(TrimBlankUnits(u"\u0000 x\u00e4 \u0000"sv), u"x\u00e4");
}

TEST(TextCodec, ConvertsWindows1252ToUtf8) {
  EXPECT_EQ(Cp1252ToUtf8("Gr\xFC\xDF"
                         "e \x80 \x9C"),
            "Grüße € œ");
  // Windows-1252 has no character for 0x81, so the byte passes through as the control character of
  // the same number.
  EXPECT_EQ(Cp1252ToUtf8("\x81"), "\u0081");
}

TEST(TextCodec, JoinsSurrogatePairsAndReplacesLoneOnes) {
  EXPECT_EQ(Utf16ToUtf8(u"a\U0001D11Eb"), "a\U0001D11Eb");
  // Only the lone half is replaced; the "x" after it must survive.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t{0xD834}) + u"x"), "\uFFFDx");
}

TEST(TextCodec, SanitizesMalformedUtf8) {
  EXPECT_EQ(SanitizeUtf8("Caf\xC3\xA9"), "Café");
  EXPECT_EQ(SanitizeUtf8("a\xFF"
                         "b"),
            "a\uFFFDb");
  // Each byte of the bad pair gets its own replacement character, while the cut sequence in the
  // next check disappears without one.
  EXPECT_EQ(SanitizeUtf8("a\xC0\x80"), "a\uFFFD\uFFFD");  // overlong NUL
  EXPECT_EQ(SanitizeUtf8("ab\xE6\x97"), "ab");            // cut at the end
}

// Unlike SanitizeUtf8, this decoder puts in no replacement and drops everything from the bad place
// on. In the last check F0 9F 98 is read as three bytes: 0, 0x1F * 64 and 0x18 add up to 0x07D8.
TEST(TextCodec, LenientUtf8DecodingStopsAtTheFirstMalformedSequence) {
  EXPECT_EQ(DecodeUtf8Units("Caf\xC3\xA9"), u"Café");
  EXPECT_EQ(DecodeUtf8Units("\xE7\x88\xB6!"), u"\u7236!");
  EXPECT_EQ(DecodeUtf8Units("Caf\xC3"), u"Caf");
  EXPECT_EQ(DecodeUtf8Units("a\xC3(b"), u"a");
  // A four-byte sequence is read as a three-byte one; its last byte then starts a cut one.
  EXPECT_EQ(DecodeUtf8Units("\xF0\x9F\x98\x80"), std::u16string(1, char16_t{0x07D8}));
}

}  // namespace
}  // namespace sonvia::tags
