/*
 * Compares the output of MakeId3v2Tag byte for byte with tags put together here. Frame lays out
 * one text frame and Tag joins frames behind a Header that holds their total size, so a test
 * spells out just the encoding byte and the text. The size test uses literal bytes instead, so it
 * does not depend on the arithmetic in Header.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "Id3v2Tag.h"

namespace sonvia::enc {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Put(Bytes& out, const Bytes& more) {
  for (std::uint8_t b : more)
    out.push_back(b);
}

// The size leaves out these ten header bytes and is spread over four bytes of seven bits each. One
// frame with the content of "Rock" has 10 + 5 bytes, which gives 0, 0, 0, 15.
Bytes Header(std::uint32_t size) {
  Bytes out{'I', 'D', '3', 3, 0, 0};
  for (int shift = 21; shift >= 0; shift -= 7) {
    out.push_back(static_cast<std::uint8_t>((size >> shift) & 0x7F));
  }
  return out;
}

// Unlike the tag size, an ID3v2.3 frame size is a plain big-endian number, and it leaves out the
// frame's own ten header bytes.
Bytes Frame(const std::string& id, const Bytes& content) {
  Bytes out(id.begin(), id.end());
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>(content.size() >> shift));
  }
  Put(out, {0, 0});
  Put(out, content);
  return out;
}

Bytes Tag(const std::vector<Bytes>& frames) {
  Bytes body;
  for (const Bytes& f : frames)
    Put(body, f);
  Bytes out = Header(static_cast<std::uint32_t>(body.size()));
  Put(out, body);
  return out;
}

struct TextCase {
  const char* name;
  std::string text;
  Bytes content;  // encoding byte and text as written
};

void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.name;
}

class Id3v2TextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(Id3v2TextTest, WritesLatin1WhenItFitsElseUtf16WithBom) {
  EXPECT_EQ(MakeId3v2Tag({{"TIT2", GetParam().text}}), Tag({Frame("TIT2", GetParam().content)}));
}

// Encoding byte 0 means Latin-1, 1 means UTF-16, here little-endian behind the mark FF FE. U+1F600
// less 0x10000 is 0xF600, which splits into D83D and DE00. Broken UTF-8 gives one U+FFFD for each
// bad byte, so C0 AF becomes two and ED A0 80 three; as U+FFFD is outside Latin-1, such a text is
// written as UTF-16.
INSTANTIATE_TEST_SUITE_P(
    Cases, Id3v2TextTest,
    ::testing::Values(
        TextCase{"Ascii", "Rock", {0, 'R', 'o', 'c', 'k'}},
        TextCase{"Latin1Umlauts", "Grüße", {0, 'G', 'r', 0xFC, 0xDF, 'e'}},
        TextCase{"BeyondLatin1", "東京", {1, 0xFF, 0xFE, 0x71, 0x67, 0xAC, 0x4E}},
        TextCase{"MixedGoesUtf16", "Ä€", {1, 0xFF, 0xFE, 0xC4, 0x00, 0xAC, 0x20}},
        TextCase{
            "AstralAsSurrogatePair", "\xF0\x9F\x98\x80", {1, 0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}},
        TextCase{"InvalidUtf8BecomesReplacement",
                 "a\xFF"
                 "b",
                 {1, 0xFF, 0xFE, 'a', 0, 0xFD, 0xFF, 'b', 0}},
        TextCase{"TruncatedSequence", "x\xC3", {1, 0xFF, 0xFE, 'x', 0, 0xFD, 0xFF}},
        TextCase{"OverlongSlash", "\xC0\xAF", {1, 0xFF, 0xFE, 0xFD, 0xFF, 0xFD, 0xFF}},
        TextCase{"EncodedSurrogate",
                 "\xED\xA0\x80",
                 {1, 0xFF, 0xFE, 0xFD, 0xFF, 0xFD, 0xFF, 0xFD, 0xFF}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(MakeId3v2Tag, KeepsTheOrderAndLeavesEmptyTextsOut) {
  const Bytes tag =
      MakeId3v2Tag({{"TIT2", "T"}, {"TPE1", ""}, {"TALB", "L"}, {"TYER", "1999"}, {"TRCK", ""}});
  EXPECT_EQ(tag, Tag({Frame("TIT2", {0, 'T'}), Frame("TALB", {0, 'L'}),
                      Frame("TYER", {0, '1', '9', '9', '9'})}));
}

TEST(MakeId3v2Tag, NoTextGivesNoTag) {
  EXPECT_TRUE(MakeId3v2Tag({}).empty());
  // A list of nothing but empty texts must give no bytes at all, not a bare header.
  EXPECT_TRUE(MakeId3v2Tag({{"TIT2", ""}, {"TPE1", ""}}).empty());
}

TEST(MakeId3v2Tag, TagSizeIsSyncSafe) {
  // 300 letters push the size past 127, where the two ways of writing it differ: 311 as a plain
  // number would end in 01 37.
  const Bytes tag = MakeId3v2Tag({{"TIT2", std::string(300, 'a')}});
  ASSERT_EQ(tag.size(), 10u + 10u + 301u);
  const Bytes expectedSize{0, 0, 0x02, 0x37};  // 311 = 2 * 128 + 55
  EXPECT_EQ(Bytes(tag.begin() + 6, tag.begin() + 10), expectedSize);
  for (int i = 6; i < 10; ++i)
    EXPECT_LT(tag[i], 0x80);
}

}  // namespace
}  // namespace sonvia::enc
