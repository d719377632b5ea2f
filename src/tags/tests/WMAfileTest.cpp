/*
 * Tests the WMA reader on ASF headers put together from single objects. The fixture writes the
 * bytes to a file and gives back the filled TWMAfile. Two outcomes are kept apart throughout: a
 * read that succeeds but finds nothing usable returns true with empty results, and a read that
 * breaks off inside the header returns false. Tags are given out only when the audio properties
 * are plausible, so tests about tags wrap them in a plausible header.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TagBuilders.h"
#include "WMAfile.h"

namespace sonvia {
namespace {

using testing::AsfHeader;
using testing::AsfHeaderCounted;
using testing::B;
using testing::operator+;
using testing::Bytes;
using testing::ContentDescription;
using testing::Descriptor;
using testing::ExtendedContentDescription;
using testing::FileProperties;
using testing::Fill;
using testing::PlausibleWma;
using testing::StreamProperties;
using testing::StringDescriptor;
using testing::U32LE;

class WMAfileTest : public ::testing::Test {
 protected:
  // Expects the read to succeed, even where no results are wanted. Tests of failing reads
  // therefore call ReadFromFile themselves.
  TWMAfile ReadFile(const Bytes& bytes) {
    TWMAfile wma;
    EXPECT_TRUE(wma.ReadFromFile(dir_.Write("a.wma", bytes)));
    return wma;
  }
  TWMAfile Read(const std::vector<Bytes>& tagObjects) { return ReadFile(PlausibleWma(tagObjects)); }
  testing::TempDir dir_;
};

TEST_F(WMAfileTest, ReadsPropertiesAndAllTags) {
  const TWMAfile wma =
      Read({ContentDescription(u"Song", u"Artist", u"Nice"),
            ExtendedContentDescription(
                {StringDescriptor(u"WM/AlbumTitle", u"Album"), StringDescriptor(u"WM/Track", u"4"),
                 StringDescriptor(u"WM/Year", u"2006"), StringDescriptor(u"WM/Genre", u"Jazz")})});
  EXPECT_TRUE(wma.AudioValid());
  EXPECT_EQ(wma.Channels(), 1);
  EXPECT_EQ(wma.SampleRate(), 22050);
  // The 64 is in kilobits per second; the whole row of audio values comes from the plausible
  // header, not from the tag objects.
  EXPECT_EQ(wma.BitRate(), 64);
  EXPECT_EQ(wma.Title(), u"Song");
  EXPECT_EQ(wma.Artist(), u"Artist");
  EXPECT_EQ(wma.Comment(), u"Nice");
  EXPECT_EQ(wma.Album(), u"Album");
  EXPECT_EQ(wma.Track(), 4);
  EXPECT_EQ(wma.Year(), u"2006");
  EXPECT_EQ(wma.Genre(), u"Jazz");
}

TEST_F(WMAfileTest, LaterObjectWins) {
  // The same two objects are read in both orders, so only their place in the header can decide
  // which title stays.
  const Bytes cd = ContentDescription(u"A", u"");
  const Bytes ecd = ExtendedContentDescription({StringDescriptor(u"WM/Title", u"B")});
  EXPECT_EQ(Read({cd, ecd}).Title(), u"B");
  EXPECT_EQ(Read({ecd, cd}).Title(), u"A");
  // An empty title in the content description is not read, so it replaces nothing.
  EXPECT_EQ(Read({ecd, ContentDescription(u"", u"X")}).Title(), u"B");
}

TEST_F(WMAfileTest, MatchesDescriptorNamesInAnyCaseOfAsciiLetters) {
  // "WM/Title " with a space at its end is still recognised, so blanks around a name do not count
  // either.
  const TWMAfile wma = Read({ExtendedContentDescription(
      {StringDescriptor(u"wm/albumtitle", u"X"), StringDescriptor(u"WM/AUTHOR", u"Y"),
       StringDescriptor(u"WM/Description", u"Z"), StringDescriptor(u"WM/TrackNumber", u"9"),
       StringDescriptor(u"WM/Title ", u"T")})});
  EXPECT_EQ(wma.Album(), u"X");
  EXPECT_EQ(wma.Artist(), u"Y");
  EXPECT_EQ(wma.Comment(), u"Z");
  EXPECT_EQ(wma.Track(), 9) << "from WM/TrackNumber, where WM/Track gives none";
  EXPECT_EQ(wma.Title(), u"T");
}

TEST_F(WMAfileTest, WmTrackNumberStandsInOnlyWhereWmTrackGivesNone) {
  // Puts the descriptors into one object of an otherwise plausible file and gives the track read
  // from it.
  const auto track = [this](const std::vector<Descriptor>& descriptors) {
    return Read({ExtendedContentDescription(descriptors)}).Track();
  };
  const Descriptor number = StringDescriptor(u"WM/TrackNumber", u"6/15");
  EXPECT_EQ(track({number}), 6);
  EXPECT_EQ(track({StringDescriptor(u"WM/Track", u"5"), number}), 5);
  // WM/Track must be a number as a whole, so "3/12" gives none, and WM/TrackNumber steps in with
  // the part of "6/15" before the slash.
  EXPECT_EQ(track({StringDescriptor(u"WM/Track", u"3/12"), number}), 6);
  // Type 3 is a 32-bit number. It is accepted for WM/TrackNumber, but not for WM/Track, as a test
  // below shows.
  EXPECT_EQ(track({{u"WM/TrackNumber", 3, U32LE(7)}}), 7) << "a DWORD";
  EXPECT_EQ(track({StringDescriptor(u"WM/TrackNumber", u"0")}), 0);
}

TEST_F(WMAfileTest, TrackNumberTakesTheWholeText) {
  // Blanks at the ends are allowed, "$1F" is hexadecimal 31, and "-2" keeps its sign. This differs
  // from TrackNumber in the text rules, which cuts at the slash and keeps eight bits.
  const std::pair<std::u16string, int> cases[] = {{u"4", 4},    {u"3/12", 0}, {u" 12 ", 12},
                                                  {u"$1F", 31}, {u"-2", -2},  {u"x\u00e4", 0}};
  for (const auto& [text, track] : cases) {
    const TWMAfile wma = Read({ExtendedContentDescription({StringDescriptor(u"WM/Track", text)})});
    EXPECT_EQ(wma.Track(), track);
  }
}

TEST_F(WMAfileTest, SkipsDescriptorsOfOtherTypes) {
  const Descriptor number{u"WM/Track", 3, U32LE(5)};
  // Type 1 is raw bytes. The odd length of 37 shows that the reader steps over a skipped value by
  // its exact size, or the descriptors behind it would be misread.
  const Descriptor binary{u"WM/Title", 1, Fill(37, 0x41)};
  const TWMAfile wma =
      Read({ExtendedContentDescription({number, binary, StringDescriptor(u"WM/Year", u"2001"),
                                        StringDescriptor(u"WM/Title", u"T")})});
  EXPECT_EQ(wma.Track(), 0);
  EXPECT_EQ(wma.Year(), u"2001");
  EXPECT_EQ(wma.Title(), u"T");
}

TEST_F(WMAfileTest, ReadsAtMost250UnitsOfAString) {
  // The reader keeps 250 units, 500 bytes, and must still pass over the other 100 to find WM/Genre
  // right behind them.
  const std::u16string longText(299, u'w');  // 600 bytes with the NUL
  const TWMAfile wma = Read({ExtendedContentDescription(
      {StringDescriptor(u"WM/Title", longText), StringDescriptor(u"WM/Genre", u"Next")})});
  EXPECT_EQ(wma.Title(), std::u16string(250, u'w'));
  EXPECT_EQ(wma.Genre(), u"Next");
}

TEST_F(WMAfileTest, ImplausiblePropertiesGiveNoResults) {
  const Bytes tags = ContentDescription(u"Song", u"Artist");
  // valid holds for the tags as well as the audio: in a row marked false the title and the sample
  // rate must come back empty and 0.
  struct Case {
    const char* name;
    std::int32_t maxBitRate;
    std::uint16_t channels;
    std::int32_t rate, bytesPerSecond;
    bool valid;
  };
  // Every refused row has one value out of range and the others as in rows that pass, so each
  // limit is tested alone. 320000 is already too much for the bit rate, while a sample rate of
  // 96000 is still accepted.
  const Case cases[] = {
      {"mono 22050 64k", 64000, 1, 22050, 8000, true},
      {"max bitrate 320000", 320000, 2, 44100, 16000, false},
      {"six channels", 128000, 6, 44100, 16000, false},
      {"sample rate 7999", 128000, 2, 7999, 16000, false},
      {"sample rate 96000", 128000, 2, 96000, 16000, true},
      {"40000 bytes per second", 128000, 2, 44100, 40000, false},
      {"no bitrate", 0, 2, 44100, 16000, false},
  };
  for (const auto& c : cases) {
    const TWMAfile wma =
        ReadFile(AsfHeader({FileProperties(c.maxBitRate),
                            StreamProperties(c.channels, c.rate, c.bytesPerSecond), tags}) +
                 Fill(100, 0));
    EXPECT_EQ(wma.AudioValid(), c.valid) << c.name;
    EXPECT_EQ(wma.Title(), c.valid ? u"Song" : u"") << c.name;
    EXPECT_EQ(wma.SampleRate(), c.valid ? c.rate : 0) << c.name;
  }
  // Without stream properties there is nothing to judge, which counts as not valid.
  EXPECT_FALSE(ReadFile(AsfHeader({FileProperties(64000), tags})).AudioValid());
}

TEST_F(WMAfileTest, LastStreamPropertiesCount) {
  // The first object has six channels, which the test above shows to be refused, so a valid result
  // can come only from the second.
  const TWMAfile wma = ReadFile(AsfHeader(
      {FileProperties(64000), StreamProperties(6, 44100, 9000), StreamProperties(2, 44100, 9000)}));
  EXPECT_TRUE(wma.AudioValid());
  EXPECT_EQ(wma.Channels(), 2);
}

TEST_F(WMAfileTest, DurationAndBitRate) {
  const std::string path = dir_.Write(
      "long.wma", AsfHeader({FileProperties(128000), StreamProperties(2, 44100, 16000)}));
  // Makes the file long without building the bytes in memory. The duration follows from its size:
  // 3,000,000 bytes at 16,000 a second are 187.5 seconds.
  std::filesystem::resize_file(path, 3'000'000);
  TWMAfile wma;
  ASSERT_TRUE(wma.ReadFromFile(path));
  EXPECT_EQ(wma.FileSize(), 3'000'000);
  EXPECT_DOUBLE_EQ(wma.Duration(), 187.5);
  EXPECT_EQ(wma.BitRate(), 128);
}

TEST_F(WMAfileTest, OtherFilesAreReadWithoutResults) {
  // ReadFile also checks that the read returned true: a file of another kind is no error.
  const TWMAfile mp3 = ReadFile(B("ID3") + Fill(2000, 0xFF));
  EXPECT_FALSE(mp3.AudioValid());
  EXPECT_EQ(mp3.Title(), u"");
  // A header that lists no objects.
  EXPECT_FALSE(ReadFile(AsfHeaderCounted({}, 0)).AudioValid());
  // As a signed 32-bit number this count is negative. It is treated like 0, not as two billion
  // objects to look for.
  EXPECT_FALSE(ReadFile(AsfHeaderCounted({}, 0x80000000u)).AudioValid());
}

TEST_F(WMAfileTest, FailedReadsInsideTheHeaderGiveFalse) {
  const Bytes full = PlausibleWma({ContentDescription(u"Song", u"Artist")});
  // The same objects as above with nothing behind them, so cutting three bytes off the end lands
  // in the artist's text.
  const Bytes header = AsfHeader({FileProperties(64000), StreamProperties(1, 22050, 8000),
                                  ContentDescription(u"Song", u"Artist")});
  Bytes oversized = FileProperties(64000);
  // An ASF object starts with a 16-byte identifier and an 8-byte little-endian size. Byte 18 is
  // the third byte of that size, and 0x10 there stands for 0x100000 bytes.
  oversized[18] = 0x10;  // size 1 MiB
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // The count of objects sits at bytes 24 to 27 of the header, so a file of 26 bytes ends in its
  // middle. The other rows break off in the first identifier, at a missing object, inside a text
  // and behind a false size.
  const Case cases[] = {
      {"shorter than 16 bytes", Bytes(full.begin(), full.begin() + 15)},
      {"ends inside the object count", Bytes(full.begin(), full.begin() + 26)},
      {"more objects listed than there are", AsfHeaderCounted({FileProperties(64000)}, 2)},
      {"ends inside a string", Bytes(header.begin(), header.end() - 3)},
      {"object size points past the end",
       AsfHeader({oversized, StreamProperties(1, 22050, 8000)}) + Fill(2000, 0)},
  };
  for (const auto& c : cases) {
    TWMAfile wma;
    EXPECT_FALSE(wma.ReadFromFile(dir_.Write("bad.wma", c.bytes))) << c.name;
    EXPECT_FALSE(wma.AudioValid()) << c.name;
    // Whatever was read before the failure must not show: the title can already be complete when
    // the artist breaks off.
    EXPECT_EQ(wma.Title(), u"") << c.name;
  }
  TWMAfile missing;
  EXPECT_FALSE(missing.ReadFromFile(dir_.PathOf("missing.wma")));
}

TEST_F(WMAfileTest, SecondReadResetsEveryResult) {
  TWMAfile wma;
  ASSERT_TRUE(wma.ReadFromFile(dir_.Write("a.wma", PlausibleWma({ContentDescription(u"A", u"")}))));
  ASSERT_EQ(wma.Title(), u"A");
  // The same object reads a second file that succeeds without results. Anything left from the
  // first file would now pass as belonging to this one.
  ASSERT_TRUE(wma.ReadFromFile(dir_.Write("b.wma", Fill(100, 0))));
  EXPECT_FALSE(wma.AudioValid());
  EXPECT_EQ(wma.Title(), u"");
  EXPECT_EQ(wma.SampleRate(), 0);
}

}  // namespace
}  // namespace sonvia
