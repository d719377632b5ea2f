// The readers on real files written by other programs (testdata/tags/real, see its MANIFEST).

#include <gtest/gtest.h>

#include "ID3v1.h"
#include "ID3v2.h"
#include "OggVorbis.h"
#include "TempFile.h"
#include "TextCodec.h"
#include "WMAfile.h"

namespace sonvia {
namespace {

using testing::RealFile;

// One row holds a file and what the reader must report for it. The two flags are separate:
// mp3-notags.mp3 is read but has no tag (true, false), while the empty file cannot be read at all
// (false, false).
struct Id3v2Case {
  std::string file;
  bool read, tagFound;
  std::string title, artist, album;
  int track;
  std::string year, genre, comment;
};

// The UTF-16 v2.3 file and the UTF-8 v2.4 file expect identical strings, so the getters must give
// UTF-8 whatever encoding the frames use. A damaged tag can still count as found: the file whose
// tag size exceeds the file expects true for both flags and empty fields.
TEST(RealFiles, ID3v2) {
  const Id3v2Case cases[] = {
      {"mp3-id3v22-latin1.mp3", true, true, "cosmic american", "Anais Mitchell",
       "Hymns for the Exiled", 3, "2004", "", "3"},  // the last of four comments wins
      {"mp3-id3v23-latin1-nonascii-tagonly.mp3", true, true, "Suite II Overture",
       "Janelle Monáe/Roman Gianarthur/Nate Wonder/Roman Gianarthur", "The Archandroid", 1, "2010",
       "", "www.NewAlbumReleases.net"},
      {"mp3-id3v23-utf16-id3v11.mp3", true, true, "aa父bb", "֎FATHER֎", "Papa֍rules", 1, "1997",
       "House", "父父!"},
      {"mp3-id3v24-utf8.mp3", true, true, "aa父bb", "֎FATHER֎", "Papa֍rules", 1, "1997", "House",
       "父父!"},
      {"mp3-id3v23-and-id3v11.mp3", true, true, "Silence", "jzig", "Quod Libet Test Data", 2,
       "2004", "Silence", ""},
      {"mp3-id3v24-apev2-lyrics3v2-id3v1.mp3", true, true, "A song", "Auth", "", 0, "", "35", ""},
      {"mp3-id3v24-exthdr-tagonly.mp3", true, true, "", "", "", 0, "", "", ""},
      {"broken-id3v22-truncated-audio.mp3", true, true, "Track 10", "Hieroglyph", "Hieroglyph", 10,
       "", "", "10"},
      {"broken-id3v24-size-exceeds-file.mp3", true, true, "", "", "", 0, "", "", ""},
      {"mp3-notags.mp3", true, false, "", "", "", 0, "", "", ""},
      {"broken-empty-0byte.mp3", false, false, "", "", "", 0, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // A fresh reader for each row keeps values of the previous file from hiding a field that was
    // not read.
    TID3v2 tag;
    EXPECT_EQ(tag.ReadFromFile(RealFile(c.file)), c.read);
    EXPECT_EQ(tag.TagFound(), c.tagFound);
    EXPECT_EQ(tag.Title(), c.title);
    EXPECT_EQ(tag.Artist(), c.artist);
    EXPECT_EQ(tag.Album(), c.album);
    EXPECT_EQ(tag.Track(), c.track);
    EXPECT_EQ(tag.Year(), c.year);
    EXPECT_EQ(tag.Genre(), c.genre);
    EXPECT_EQ(tag.Comment(), c.comment);
  }
}

// One reader object is used for four files in turn, so each read must replace the results of the
// one before. The last check depends on this: TagSize was 14961 after the first file and must be 0
// after the fourth. ASSERT stops the test at a failed read, since the checks behind it would then
// look at stale values.
TEST(RealFiles, ID3v2SideResults) {
  TID3v2 tag;
  ASSERT_TRUE(tag.ReadFromFile(RealFile("mp3-id3v23-utf16-id3v11.mp3")));
  EXPECT_EQ(tag.Composer(), "ccᱬdd");
  EXPECT_EQ(tag.TagSize(), 14961);
  ASSERT_TRUE(tag.ReadFromFile(RealFile("mp3-id3v22-latin1.mp3")));
  EXPECT_EQ(tag.EncodedBy(), "iTunes v4.6");
  ASSERT_TRUE(tag.ReadFromFile(RealFile("mp3-id3v24-exthdr-tagonly.mp3")));
  EXPECT_EQ(tag.Version(), 4);
  ASSERT_TRUE(tag.ReadFromFile(RealFile("broken-id3v24-size-exceeds-file.mp3")));
  EXPECT_EQ(tag.TagSize(), 0);
}

// Version 2 goes with the rows that have a track number. Version 1 goes with the tag without a
// track and also with the file that has no tag. Genre code 255 gives an empty genre name, while 35
// gives "House".
struct Id3v1Case {
  std::string file;
  bool tagFound;
  int version;
  std::string title, artist, album, year;
  int track, genreCode;
  std::string genre;
};

// Two files also appear in the ID3v2 test and show that each reader keeps to its own tag. In
// mp3-id3v23-and-id3v11.mp3 the artist is "piman" here but "jzig" there. In the UTF-16 file the
// characters that ID3v2 gives in full are stored as "?" in the ID3v1 block.
TEST(RealFiles, ID3v1) {
  const Id3v1Case cases[] = {
      {"mp3-id3v11-only.mp3", true, 2, "Silence", "piman", "Quod Libet Test Data", "2004", 2, 50,
       "Darkwave"},
      {"mp3-id3v23-utf16-id3v11.mp3", true, 2, "aa?bb", "?FATHER?", "Papa?rules", "1997", 1, 35,
       "House"},
      {"mp3-id3v23-and-id3v11.mp3", true, 2, "Silence", "piman", "Quod Libet Test Data", "2004", 2,
       255, ""},
      {"mp3-id3v24-apev2-lyrics3v2-id3v1.mp3", true, 1, "A song", "Auth", "", "0", 0, 35, "House"},
      {"mp3-notags.mp3", false, 1, "", "", "", "", 0, 255, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TID3v1 tag;
    // The return value is no table column because it is true for all rows, with or without a tag;
    // TagFound tells the two apart.
    EXPECT_TRUE(tag.ReadFromFile(RealFile(c.file)));
    EXPECT_EQ(tag.TagFound(), c.tagFound);
    EXPECT_EQ(tag.Version(), c.version);
    EXPECT_EQ(tag.Title(), c.title);
    EXPECT_EQ(tag.Artist(), c.artist);
    EXPECT_EQ(tag.Album(), c.album);
    EXPECT_EQ(tag.Year(), c.year);
    EXPECT_EQ(tag.Track(), c.track);
    EXPECT_EQ(tag.GenreCode(), c.genreCode);
    EXPECT_EQ(tag.Genre(), c.genre);
  }
  TID3v1 empty;
  EXPECT_FALSE(empty.ReadFromFile(RealFile("broken-empty-0byte.mp3")));
}

// The first row shows that a wrong page checksum does not stop the reader: its title, artist and
// stream values are still expected.
TEST(RealFiles, OggVorbis) {
  struct Case {
    std::string file, title, artist;
    int channels;
    std::int32_t sampleCount;
  };
  // The multipage file's comments lie on further pages; its wanted comments are none anyway.
  const Case cases[] = {
      {"broken-crc-mismatch.ogg", "TEST TITLE", "TEST ARTIST", 2, 162496},
      {"ogg-vorbis-utf8-nonascii.ogg", "", "", 2, 162496},
      {"ogg-vorbis-multipage-comment.ogg", "", "", 2, 162496},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TOggVorbis ogg;
    EXPECT_TRUE(ogg.ReadFromFile(RealFile(c.file)));
    EXPECT_TRUE(ogg.VorbisFound());
    EXPECT_EQ(ogg.Title(), c.title);
    EXPECT_EQ(ogg.Artist(), c.artist);
    EXPECT_EQ(ogg.Vendor(), "Xiph.Org libVorbis I 20050304");
    EXPECT_EQ(ogg.Channels(), c.channels);
    EXPECT_EQ(ogg.SampleRate(), 44100);
    // The bit rate is expected in kbit/s, although the identification header of a Vorbis stream
    // stores bits per second.
    EXPECT_EQ(ogg.NominalBitRate(), 112);
    EXPECT_EQ(ogg.SampleCount(), c.sampleCount);
  }
  TOggVorbis mp3;
  // Another format is no read error: ReadFromFile still returns true, and only VorbisFound says
  // that there is no Vorbis stream.
  EXPECT_TRUE(mp3.ReadFromFile(RealFile("mp3-notags.mp3")));
  EXPECT_FALSE(mp3.VorbisFound());
}

TEST(RealFiles, WMAfile) {
  struct Case {
    std::string file;
    bool valid;
    std::string title, artist, album, year;
    int track, channels, sampleRate;
  };
  // In the rows with valid set to false the texts must be empty and the numbers 0, so a rejected
  // file may not leave half-read values in the getters.
  const Case cases[] = {
      {"wma-v2-cd-ecd.wma", true, "test", "", "", "", 0, 2, 48000},
      // Only WM/TrackNumber ("1/2"): the track is its number.
      {"wma-v2-cd-ecd-small.wma", true, "some title", "some artist", "some album", "2025", 1, 1,
       44100},
      // WM/Track is a number there, so it is skipped; WM/TrackNumber "6/15" stands in.
      {"wma-v2-nonascii-typed-ecd.wma", true, "Señor Flamingos Adieu", "Kaizers Orchestra",
       "Live at Vega", "2006", 6, 2, 44100},
      // Maximum bitrate 576894: fails the plausibility test.
      {"wma-pro-cd-ecd.wma", false, "", "", "", "", 0, 0, 0},
      {"broken-invalid-object-size.wma", false, "", "", "", "", 0, 0, 0},
      {"mp3-notags.mp3", false, "", "", "", "", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TWMAfile wma;
    // Reading succeeds even for rejected or foreign files; AudioValid carries the verdict on the
    // content.
    EXPECT_TRUE(wma.ReadFromFile(RealFile(c.file)));
    EXPECT_EQ(wma.AudioValid(), c.valid);
    // The text getters of this reader return UTF-16, unlike those of the other readers here, so
    // the texts are converted before the comparison with the UTF-8 table.
    EXPECT_EQ(tags::Utf16ToUtf8(wma.Title()), c.title);
    EXPECT_EQ(tags::Utf16ToUtf8(wma.Artist()), c.artist);
    EXPECT_EQ(tags::Utf16ToUtf8(wma.Album()), c.album);
    EXPECT_EQ(tags::Utf16ToUtf8(wma.Year()), c.year);
    EXPECT_EQ(wma.Track(), c.track);
    EXPECT_EQ(wma.Channels(), c.channels);
    EXPECT_EQ(wma.SampleRate(), c.sampleRate);
  }
  TWMAfile empty;
  EXPECT_FALSE(empty.ReadFromFile(RealFile("broken-empty-0byte.mp3")));
}

}  // namespace
}  // namespace sonvia
