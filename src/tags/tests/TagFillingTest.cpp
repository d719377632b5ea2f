/*
 * Checks how a file's tags become the six table cells: artist, title, album, genre, year and
 * track. Apart from the last test, which reads stored samples, the tests build bytes in memory,
 * and the fixture writes them under a chosen name before ReadTagCells reads them back. The name
 * matters as much as the bytes, because its extension picks the reader. A result is a filled row,
 * the blank row kEmpty, or nullopt for no cells at all, and the tests keep the last two strictly
 * apart.
 */
#include <gtest/gtest.h>

#include "TagBuilders.h"
#include "TagFilling.h"

namespace sonvia {
namespace {

using namespace std::string_literals;
using testing::B;
using testing::operator+;
using testing::Bytes;
using testing::CommentPacket;
using testing::ContentDescription;
using testing::ExtendedContentDescription;
using testing::Fill;
using testing::Id3v1Tag;
using testing::Id3v2Frame;
using testing::Id3v2Tag;
using testing::OggFile;
using testing::PlausibleWma;
using testing::RealFile;
using testing::StringDescriptor;
using testing::TextFrame;
using testing::Utf16;
using testing::VorbisIdent;
using Cells = std::array<std::string, 6>;

// The blank row is not six empty texts: a missing track shows as "0".
const Cells kEmpty = {"", "", "", "", "", "0"};

class TagFillingTest : public ::testing::Test {
 protected:
  // Inside the fixture's tests this member hides the byte helper of the same name, so they must
  // write testing::Fill to get filler bytes.
  std::optional<Cells> Fill(const std::string& name, const Bytes& bytes) {
    return ReadTagCells(dir_.Write(name, bytes));
  }
  testing::TempDir dir_;
};

// The two tags hold different values, so a result shows which one was read. The ID3v1 comment ends
// in a zero byte and the byte 4, the ID3v1.1 form of a track number, against 7 in the ID3v2 tag.
Bytes Mp3WithBothTags() {
  return Id3v2Tag(3, {TextFrame(3, "TPE1", "Artist"), TextFrame(3, "TIT2", "Title"),
                      TextFrame(3, "TALB", "Album"), TextFrame(3, "TCON", "(8)Jazz"),
                      TextFrame(3, "TYER", "1999"), TextFrame(3, "TRCK", "07/10")}) +
         testing::Fill(500, 0xFF) +
         Id3v1Tag({.title = "V1 title", .artist = "V1 artist", .comment = Bytes(29, 0) + Bytes{4}});
}

TEST_F(TagFillingTest, Mp3PrefersID3v2InAnyCaseOfExtension) {
  // "(8)Jazz" loses its bracketed number and "07/10" becomes "7", without the leading zero and the
  // total.
  const Cells expected = {"Artist", "Title", "Album", "Jazz", "1999", "7"};
  EXPECT_EQ(Fill("song.mp3", Mp3WithBothTags()), expected);
  EXPECT_EQ(Fill("SONG.MP3", Mp3WithBothTags()), expected);
  EXPECT_EQ(Fill("Song.Mp3", Mp3WithBothTags()), expected);
}

TEST_F(TagFillingTest, Mp3WithoutID3v2FallsBackToID3v1) {
  // The title literal is split because a hex escape takes all hex digits that follow, and the "e"
  // would become part of \xDF.
  const Bytes bytes = testing::Fill(500, 0xFF) + Id3v1Tag({.title = "Gr\xFC\xDF"
                                                                    "e",
                                                           .artist = "Kl\xE4nge",
                                                           .album = "Alb",
                                                           .year = "2001",
                                                           .comment = Bytes(29, 0) + Bytes{12},
                                                           .genre = 92});
  // The single-byte umlauts arrive as UTF-8, genre byte 92 as a name, and the last comment byte as
  // track 12.
  const Cells expected = {"Klänge", "Grüße", "Alb", "Progessive Rock", "2001", "12"};
  EXPECT_EQ(Fill("v1.mp3", bytes), expected);
}

TEST_F(TagFillingTest, Mp3WithoutAnyTagOrUnreadableGetsEmptyCells) {
  EXPECT_EQ(Fill("none.mp3", testing::Fill(500, 0xFF)), kEmpty);
  EXPECT_EQ(Fill("empty.mp3", {}), kEmpty);
  // A missing MP3 still gives the blank row, unlike a missing WMA file, which gives nullopt.
  EXPECT_EQ(ReadTagCells(dir_.PathOf("missing.mp3")), kEmpty);
}

TEST_F(TagFillingTest, UnreadableID3v2TagDoesNotFallBack) {
  Bytes bytes = Mp3WithBothTags();
  // Only the version byte changes. The ID3v1 tag at the end stays intact, yet none of its values
  // may show up.
  bytes[3] = 5;  // version 2.5
  EXPECT_EQ(Fill("v5.mp3", bytes), kEmpty);
}

TEST_F(TagFillingTest, ID3v2Utf16GivesUmlauts) {
  // The first byte of each text frame is its encoding: 1 is UTF-16, here with a little-endian byte
  // order mark, and 3 is UTF-8.
  const Bytes bytes = Id3v2Tag(4, {Id3v2Frame(4, "TIT2", Bytes{1, 0xFF, 0xFE} + Utf16(u"Grüße")),
                                   Id3v2Frame(4, "TPE1", Bytes{3} + B("Motörhead"))}) +
                      testing::Fill(100, 0);
  const auto cells = Fill("u.mp3", bytes);
  ASSERT_TRUE(cells);
  EXPECT_EQ((*cells)[0], "Motörhead");
  EXPECT_EQ((*cells)[1], "Grüße");
}

TEST_F(TagFillingTest, CellsEndAtTheFirstNul) {
  // The s suffix keeps the NUL and the text behind it in the string; a plain literal would end at
  // the NUL before reaching the tag.
  const Bytes bytes = testing::Fill(500, 0xFF) + Id3v1Tag({.title = "12345\0junk"s});
  const auto cells = Fill("nul.mp3", bytes);
  ASSERT_TRUE(cells);
  EXPECT_EQ((*cells)[1], "12345");
  // ID3v2.4 separates several values of a frame by NUL, so the cell shows just the first artist.
  const Bytes multi =
      Id3v2Tag(4, {Id3v2Frame(4, "TPE1", Bytes{3} + B("One\0Two"s))}) + testing::Fill(100, 0);
  EXPECT_EQ((*Fill("multi.mp3", multi))[0], "One");
}

TEST_F(TagFillingTest, OtherTypesGetNoCells) {
  const Bytes tagged = Mp3WithBothTags();
  // The bytes are those that fill a row as "song.mp3", so the name alone decides here. A trailing
  // space, a further ending or a dot in the folder's name is enough to get nullopt.
  for (const std::string name : {"a.mp2", "a.flac", "a.aac", "a.wav", "a.mp3.bak", "mp3", "a.mp3 ",
                                 "x.mp3/song", "a.MP3X"}) {
    EXPECT_EQ(Fill(name, tagged), std::nullopt) << name;
  }
}

TEST_F(TagFillingTest, WmaCells) {
  const Bytes bytes = PlausibleWma(
      {ContentDescription(u"Señor", u"Kaizers"),
       ExtendedContentDescription(
           {StringDescriptor(u"WM/AlbumTitle", u"Vega"), StringDescriptor(u"WM/Genre", u"Rock"),
            StringDescriptor(u"WM/Year", u"2006"), StringDescriptor(u"WM/Track", u"6")})});
  const Cells expected = {"Kaizers", "Señor", "Vega", "Rock", "2006", "6"};
  EXPECT_EQ(Fill("a.WMA", bytes), expected);
  // Not plausible or not ASF: empty cells; unreadable: none.
  EXPECT_EQ(Fill("b.wma", B("ID3") + testing::Fill(100, 0)), kEmpty);
  // Ten bytes end inside the 16-byte identifier that opens an ASF file, so the read itself fails.
  EXPECT_EQ(Fill("c.wma", Bytes(bytes.begin(), bytes.begin() + 10)), std::nullopt);
  EXPECT_EQ(ReadTagCells(dir_.PathOf("missing.wma")), std::nullopt);
}

TEST_F(TagFillingTest, OggCellsPutDateInTheYearColumn) {
  const Bytes bytes = OggFile(
      VorbisIdent(), CommentPacket("V", {"ARTIST=Björk", "TITLE=Jóga", "ALBUM=Homogenic",
                                         "GENRE=Pop", "DATE=1997-09-22", "TRACKNUMBER=3/10"}));
  // The date passes whole into the year column, while "3/10" is cut to its number.
  const Cells expected = {"Björk", "Jóga", "Homogenic", "Pop", "1997-09-22", "3"};
  EXPECT_EQ(Fill("a.Ogg", bytes), expected);
  EXPECT_EQ(Fill("opus.ogg", OggFile(B("OpusHead") + testing::Fill(22, 0), {})), kEmpty);
  EXPECT_EQ(Fill("short.ogg", testing::Fill(57, 0)), std::nullopt);
}

TEST(TagFillingReal, ReadsRealFilesOfEachKind) {
  // These samples need no temporary folder, hence TEST without the fixture. Cells left blank in a
  // row are part of the expectation, such as the missing genre of the second WMA value set.
  const std::pair<std::string, Cells> cases[] = {
      {"mp3-id3v23-utf16-id3v11.mp3",
       {"֎FATHER֎", "aa父bb", "Papa֍rules", "House", "1997", "1"}},
      {"mp3-id3v11-only.mp3",
       {"piman", "Silence", "Quod Libet Test Data", "Darkwave", "2004", "2"}},
      {"wma-v2-nonascii-typed-ecd.wma",
       {"Kaizers Orchestra", "Señor Flamingos Adieu", "Live at Vega", "", "2006", "6"}},
      {"wma-pro-cd-ecd.wma", kEmpty},
      {"broken-crc-mismatch.ogg", {"TEST ARTIST", "TEST TITLE", "", "", "", "0"}},
      {"broken-empty-0byte.mp3", kEmpty},
  };
  for (const auto& [file, cells] : cases)
    EXPECT_EQ(ReadTagCells(RealFile(file)), cells) << file;
}

}  // namespace
}  // namespace sonvia
