/*
 * Checks what TOggVorbis reads from Ogg files assembled page by page: an identification packet, a
 * comment packet and a last page with the sample position. The fixture's Read wraps a list of
 * comments into such a file and hands it to ReadFile, which writes and reads it. Tests about
 * damaged or unusual files build the bytes themselves, and several depend on exact offsets in the
 * first two pages. ReadFromFile returns true for a readable file that is no Vorbis stream;
 * VorbisFound tells the difference.
 */
#include <gtest/gtest.h>

#include "OggVorbis.h"
#include "TagBuilders.h"

namespace sonvia {
namespace {

using testing::B;
using testing::operator+;
using testing::Bytes;
using testing::CommentPacket;
using testing::Fill;
using testing::OggFile;
using testing::U32LE;
using testing::VorbisIdent;

class OggVorbisTest : public ::testing::Test {
 protected:
  TOggVorbis ReadFile(const Bytes& bytes) {
    TOggVorbis ogg;
    EXPECT_TRUE(ogg.ReadFromFile(dir_.Write("a.ogg", bytes)));
    return ogg;
  }
  TOggVorbis Read(const std::vector<std::string>& comments) {
    return ReadFile(OggFile(VorbisIdent(), CommentPacket("Sonvia test", comments)));
  }
  testing::TempDir dir_;
};

TEST_F(OggVorbisTest, ReadsTheWantedComments) {
  // Field names match in upper, lower or mixed case, and a name that is not wanted is passed over.
  const TOggVorbis ogg = Read({"title=Song", "ARTIST=Artist", "Album=Album", "TRACKNUMBER=5",
                               "DATE=2004-05-01", "GENRE=Jazz", "COMMENT=Fine", "OTHER=x"});
  EXPECT_TRUE(ogg.VorbisFound());
  EXPECT_EQ(ogg.Title(), "Song");
  EXPECT_EQ(ogg.Artist(), "Artist");
  EXPECT_EQ(ogg.Album(), "Album");
  EXPECT_EQ(ogg.Track(), 5);
  EXPECT_EQ(ogg.Date(), "2004-05-01");
  EXPECT_EQ(ogg.Genre(), "Jazz");
  EXPECT_EQ(ogg.Comment(), "Fine");
  EXPECT_EQ(ogg.Vendor(), "Sonvia test");
}

TEST_F(OggVorbisTest, ValueIsEverythingBehindTheFirstEqualsSign) {
  EXPECT_EQ(Read({"TITLE=A=B"}).Title(), "A=B");
  // The blank behind the text is removed, the one before it stays.
  EXPECT_EQ(Read({"TITLE= Song "}).Title(), " Song");
  EXPECT_EQ(Read({"ARTIST=First", "ARTIST=Second"}).Artist(), "Second");
  EXPECT_EQ(Read({"ARTIST=First", "ARTIST="}).Artist(), "");
}

TEST_F(OggVorbisTest, DerivesTrackNumbers) {
  // The number is kept to one byte, so 260 gives 260 - 256 = 4, and "$" introduces a hexadecimal
  // one.
  const std::pair<std::string, int> cases[] = {{"5", 5},    {"5/12", 5}, {" 7 ", 7},
                                               {"five", 0}, {"260", 4},  {"$A", 10}};
  for (const auto& [text, track] : cases) {
    EXPECT_EQ(Read({"TRACKNUMBER=" + text}).Track(), track) << text;
  }
}

TEST_F(OggVorbisTest, DecodesUtf8AndCutsAtMalformedSequences) {
  EXPECT_EQ(Read({"TITLE=Caf\xC3\xA9"}).Title(), "Café");
  EXPECT_EQ(Read({"TITLE=\xE7\x88\xB6\xE7\x88\xB6!"}).Title(), "父父!");
  EXPECT_EQ(Read({"TITLE=Caf\xC3"}).Title(), "Caf");
  // The text ends before the malformed byte; the valid letters behind it are dropped too, and no
  // replacement character is put in.
  EXPECT_EQ(Read({"TITLE=Caf\xC3xyz"}).Title(), "Caf");
}

TEST_F(OggVorbisTest, LongCommentGivesItsFirst250BytesAndTheNextIsRead) {
  const std::string longValue(994, 'x');
  // "TITLE=" and the value make 1000 bytes. The 250 bytes kept include the six of the name, which
  // leaves 244. The next comment is found by the stated length of this one.
  const TOggVorbis ogg = Read({"TITLE=" + longValue, "ARTIST=Next"});
  EXPECT_EQ(ogg.Title(), std::string(244, 'x'));
  EXPECT_EQ(ogg.Artist(), "Next");
}

TEST_F(OggVorbisTest, VendorTextsWithoutEqualsSign) {
  const TOggVorbis countZero = Read({});
  EXPECT_EQ(countZero.Vendor(), "Sonvia test");
  EXPECT_EQ(countZero.Title(), "");
  // An empty vendor string leaves the slot to the first comment without "=".
  const TOggVorbis empty =
      ReadFile(OggFile(VorbisIdent(), CommentPacket("", {"loose", "other", "TITLE=T"})));
  // "other" has no "=" either, but the slot is already taken by then.
  EXPECT_EQ(empty.Vendor(), "loose");
  EXPECT_EQ(empty.Title(), "T");
}

TEST_F(OggVorbisTest, NegativeCommentCountMeansVendorOnly) {
  // Built by hand, since the count must disagree with the content: 0xFFFFFFFF is -1 as a signed
  // number, though one complete comment of seven bytes follows.
  Bytes packet =
      Bytes{3} + B("vorbis") + U32LE(3) + B("Ven") + U32LE(0xFFFFFFFF) + U32LE(7) + B("TITLE=x");
  const TOggVorbis ogg = ReadFile(OggFile(VorbisIdent(), packet));
  EXPECT_EQ(ogg.Vendor(), "Ven");
  EXPECT_EQ(ogg.Title(), "");
}

TEST_F(OggVorbisTest, FileEndingInsideTheCommentListKeepsEarlierComments) {
  // The long vendor string makes the file longer than the 250 bytes searched.
  const Bytes packet = CommentPacket(std::string(200, 'v'), {"TITLE=Kept", "ARTIST=Lost"});
  Bytes cut = OggFile(VorbisIdent(), packet, {.audioBytes = 0});
  // 58 bytes are the first page, a 28-byte header and the 30-byte identification packet; the
  // second 28 are the header of the comment page. That holds while the packet is shorter than 255
  // bytes and needs a single length entry, which limits the vendor string above.
  cut.resize(58 + 28 + packet.size() - 6);  // the file ends inside "ARTIST=Lost"
  const TOggVorbis ogg = ReadFile(cut);
  EXPECT_EQ(ogg.Title(), "Kept");
  EXPECT_EQ(ogg.Artist(), "");
  EXPECT_EQ(ogg.SampleCount(), 0);
}

TEST_F(OggVorbisTest, OtherCodecGivesNoResults) {
  // 8 + 22 = 30 bytes, as long as the Vorbis packet, so the comment page lies at its usual offset
  // and only the codec's signature differs.
  Bytes opus = B("OpusHead") + Fill(22, 1);
  const TOggVorbis ogg = ReadFile(OggFile(opus, CommentPacket("V", {"TITLE=x"})));
  EXPECT_FALSE(ogg.VorbisFound());
  EXPECT_EQ(ogg.Title(), "");
  EXPECT_EQ(ogg.FileSize(), 0);
  EXPECT_EQ(ogg.SampleCount(), 0);
}

TEST_F(OggVorbisTest, CommentSignatureBehindByte243IsNotFound) {
  const Bytes packet = CommentPacket("V", {"TITLE=x"});
  // The second page starts at 58 and its header takes 27 bytes plus the length entries. With 160
  // of them the packet starts at 245, with 158 at 243. The signature is seven bytes long, so 243
  // is the last place where it fits into the 250 bytes searched.
  const TOggVorbis far = ReadFile(OggFile(VorbisIdent(), packet, {.commentLacing = 160}));
  EXPECT_TRUE(far.VorbisFound());
  EXPECT_EQ(far.Title(), "");
  // Signature at 243, the last start position searched.
  const TOggVorbis last = ReadFile(OggFile(VorbisIdent(), packet, {.commentLacing = 158}));
  EXPECT_EQ(last.Title(), "x");
}

TEST_F(OggVorbisTest, TakesStreamPropertiesWithinTheirRanges) {
  struct Case {
    std::uint8_t channels;
    std::uint32_t rate, nominal;
    int wantChannels, wantRate, wantBitRate;
  };
  // A value out of range becomes 0 without affecting the others. The rate is accepted from 8000 to
  // 48000. The bit rate is divided by 1000 and cut, so 350999 still gives 350 while 351000 is too
  // high; 0xFFFFFFFF, which is -1 when signed, gives 0.
  const Case cases[] = {{2, 44100, 128000, 2, 44100, 128},
                        {1, 8000, 16000, 1, 8000, 16},
                        {6, 96000, 0, 0, 0, 0},
                        {2, 48000, 0xFFFFFFFF, 2, 48000, 0},
                        {2, 7999, 350999, 2, 0, 350},
                        {2, 48001, 351000, 2, 0, 0}};
  for (const auto& c : cases) {
    const TOggVorbis ogg =
        ReadFile(OggFile(VorbisIdent(c.channels, c.rate, c.nominal), CommentPacket("V", {})));
    EXPECT_EQ(ogg.Channels(), c.wantChannels) << c.rate;
    EXPECT_EQ(ogg.SampleRate(), c.wantRate) << c.rate;
    EXPECT_EQ(ogg.NominalBitRate(), c.wantBitRate) << c.nominal;
  }
}

TEST_F(OggVorbisTest, SampleCountComesFromTheLastPage) {
  const Bytes packet = CommentPacket("V", {});
  // The position has 64 bits in the file, of which the lower 32 are taken: 0x100001234 becomes
  // 0x1234.
  EXPECT_EQ(ReadFile(OggFile(VorbisIdent(), packet, {.lastGranule = 0x1'0000'1234})).SampleCount(),
            0x1234);
  const Bytes file = OggFile(VorbisIdent(), packet, {.lastGranule = 777, .audioBytes = 5000});
  const TOggVorbis ogg = ReadFile(file);
  EXPECT_EQ(ogg.SampleCount(), 777);
  EXPECT_EQ(ogg.FileSize(), static_cast<std::int64_t>(file.size()));
  // No page within the last 12 kilobytes.
  EXPECT_EQ(ReadFile(file + Fill(13000, 0)).SampleCount(), 0);
}

TEST_F(OggVorbisTest, ShortFiles) {
  const Bytes page = OggFile(VorbisIdent(), {}, {.audioBytes = 0});
  // Keeps the first page alone. With the 42 zeros the file is 100 bytes long and still counts as
  // Vorbis, just without comments. At 57 bytes, below, the page is incomplete and the read fails.
  Bytes small(page.begin(), page.begin() + 58);
  const TOggVorbis ogg = ReadFile(small + Fill(42, 0));
  EXPECT_TRUE(ogg.VorbisFound());
  EXPECT_EQ(ogg.Title(), "");
  EXPECT_EQ(ogg.SampleCount(), 0);
  TOggVorbis tooShort;
  EXPECT_FALSE(
      tooShort.ReadFromFile(dir_.Write("short.ogg", Bytes(small.begin(), small.end() - 1))));
  EXPECT_FALSE(tooShort.ReadFromFile(dir_.PathOf("missing.ogg")));
}

TEST_F(OggVorbisTest, SecondReadResetsEveryResult) {
  TOggVorbis ogg;
  ASSERT_TRUE(ogg.ReadFromFile(
      dir_.Write("a.ogg", OggFile(VorbisIdent(), CommentPacket("V", {"TITLE=A"})))));
  ASSERT_EQ(ogg.Title(), "A");
  // Zeros contain no Ogg page, so the read succeeds but finds nothing, and the values of the first
  // file must be gone.
  ASSERT_TRUE(ogg.ReadFromFile(dir_.Write("b.ogg", Fill(300, 0))));
  EXPECT_FALSE(ogg.VorbisFound());
  EXPECT_EQ(ogg.Title(), "");
  EXPECT_EQ(ogg.Vendor(), "");
}

}  // namespace
}  // namespace sonvia
