/*
 * Checks what TID3v1 reports after reading small files built in memory. A block is put behind
 * filler bytes, written to the fixture's temporary directory and read back through ReadFromFile.
 * That call's result says whether the file could be read, while TagFound says whether a tag was in
 * it. Most tests take a fresh object from Read; the last two use one object for several reads, to
 * show that a read starts from reset values.
 */
#include <gtest/gtest.h>

#include "ID3v1.h"
#include "TagBuilders.h"

namespace sonvia {
namespace {

using namespace std::string_literals;
using testing::B;
using testing::operator+;
using testing::Bytes;
using testing::Fill;
using testing::Id3v1Fields;
using testing::Id3v1Tag;

class ID3v1Test : public ::testing::Test {
 protected:
  // Reads a file of some audio bytes followed by the tag block.
  TID3v1 Read(const Bytes& block) {
    TID3v1 tag;
    // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. The block goes
    // last, since an ID3v1 tag is the final 128 bytes of a file.
    EXPECT_TRUE(tag.ReadFromFile(dir_.Write("a.mp3", Fill(300, 0xFF) + block)));
    return tag;
  }
  testing::TempDir dir_;
};

TEST_F(ID3v1Test, FileWithoutTagKeepsResetValues) {
  const TID3v1 tag = Read(Fill(128, 0));
  EXPECT_FALSE(tag.TagFound());
  EXPECT_EQ(tag.Version(), 1);
  EXPECT_EQ(tag.Title(), "");
  EXPECT_EQ(tag.Artist(), "");
  EXPECT_EQ(tag.Track(), 0);
  EXPECT_EQ(tag.GenreCode(), 255);
  EXPECT_EQ(tag.Genre(), "");
}

TEST_F(ID3v1Test, ReadsFieldsWithTrailingBlanksRemoved) {
  // The artist fills its 30-byte field up with blanks, the album begins with two, and the comment
  // ends in a blank and a byte 0x01. Trailing bytes of both kinds go; leading blanks stay.
  const TID3v1 tag = Read(Id3v1Tag({.title = "Song",
                                    .artist = "Artist" + std::string(24, ' '),
                                    .album = "  Album",
                                    .year = "2003",
                                    .comment = B("Nice \x01"),
                                    .genre = 17}));
  EXPECT_TRUE(tag.TagFound());
  EXPECT_EQ(tag.Title(), "Song");
  EXPECT_EQ(tag.Artist(), "Artist");
  EXPECT_EQ(tag.Album(), "  Album");
  EXPECT_EQ(tag.Year(), "2003");
  EXPECT_EQ(tag.Comment(), "Nice");
  EXPECT_EQ(tag.Genre(), "Rock");
}

TEST_F(ID3v1Test, KeepsTextBehindAnInnerNul) {
  EXPECT_EQ(Read(Id3v1Tag({.title = "12345\0junk"s})).Title(), "12345\0junk"s);
}

TEST_F(ID3v1Test, ConvertsWindows1252ToUtf8) {
  const TID3v1 tag = Read(Id3v1Tag({.title = "r\xE4ksm\xF6rg\xE5s", .artist = "\x80uro"}));
  EXPECT_EQ(tag.Title(), "räksmörgås");
  EXPECT_EQ(tag.Artist(), "€uro");
}

struct VersionCase {
  std::uint8_t b125, b126;
  int version, track;
  std::string comment;
};

TEST_F(ID3v1Test, DecidesVersionFromBytes125And126) {
  // 28 characters take up bytes 97 to 124 of the block, so the two bytes appended below land
  // exactly at 125 and 126.
  const std::string text(28, 'c');
  // Version 2 goes with 0 or a blank at 125 and a different byte at 126. That byte is the track as
  // a raw number: 0x35 gives 53, not the digit 5.
  const VersionCase cases[] = {
      {0, 5, 2, 5, text}, {0x20, 0x35, 2, 53, text}, {0x20, 0, 2, 0, text},
      {0, 0, 1, 0, text}, {0x20, 0x20, 1, 0, text},  {'x', 'y', 1, 0, text + "xy"},
  };
  for (const auto& c : cases) {
    const TID3v1 tag = Read(Id3v1Tag({.comment = B(text) + Bytes{c.b125, c.b126}}));
    EXPECT_EQ(tag.Version(), c.version) << int{c.b125} << "," << int{c.b126};
    EXPECT_EQ(tag.Track(), c.track) << int{c.b125} << "," << int{c.b126};
    EXPECT_EQ(tag.Comment(), c.comment) << int{c.b125} << "," << int{c.b126};
  }
}

TEST_F(ID3v1Test, NamesGenresFromTheList) {
  // The codes lie on both sides of the end of the list: 147 still has a name, 148 and 255 have
  // none.
  const std::pair<std::uint8_t, std::string> cases[] = {{0, "Blues"},
                                                        {17, "Rock"},
                                                        {79, "Hard Rock"},
                                                        {80, "Folk"},
                                                        {92, "Progessive Rock"},
                                                        {144, "Trash Metal"},
                                                        {147, "Synthpop"},
                                                        {148, ""},
                                                        {255, ""}};
  for (const auto& [code, name] : cases) {
    const TID3v1 tag = Read(Id3v1Tag({.genre = code}));
    EXPECT_EQ(tag.GenreCode(), code);
    EXPECT_EQ(tag.Genre(), name) << int{code};
  }
}

TEST_F(ID3v1Test, ReadsA128ByteFileAndRejectsShorterOnes) {
  TID3v1 tag;
  EXPECT_TRUE(tag.ReadFromFile(dir_.Write("exact.mp3", Id3v1Tag({.title = "Only"}))));
  EXPECT_EQ(tag.Title(), "Only");
  // One byte short of a tag: the read fails, and the title from the read before is gone all the
  // same.
  EXPECT_FALSE(tag.ReadFromFile(dir_.Write("short.mp3", Fill(127, 'T'))));
  EXPECT_EQ(tag.Title(), "");
  EXPECT_FALSE(tag.ReadFromFile(dir_.PathOf("missing.mp3")));
  EXPECT_FALSE(tag.ReadFromFile(dir_.PathOf("")));
}

TEST_F(ID3v1Test, SecondReadResetsEveryResult) {
  TID3v1 tag;
  ASSERT_TRUE(tag.ReadFromFile(dir_.Write("a.mp3", Id3v1Tag({.title = "A", .genre = 3}))));
  ASSERT_TRUE(tag.ReadFromFile(dir_.Write("b.mp3", Fill(200, 0))));
  EXPECT_FALSE(tag.TagFound());
  EXPECT_EQ(tag.Title(), "");
  EXPECT_EQ(tag.GenreCode(), 255);
}

}  // namespace
}  // namespace sonvia
