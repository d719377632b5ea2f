/*
 * Checks what TID3v2 makes of tags put together byte by byte for versions 2.2 to 2.4. The
 * fixture's helpers build on each other: ReadTexts turns identifier and text pairs into frames,
 * Read wraps frames in a tag with audio behind it, and ReadFile writes the bytes to a temporary
 * file and reads them back. Tests that need a damaged header or a cut file change the bytes
 * themselves and start at ReadFile. The expected values cover text decoding, the choice between
 * competing frames, and how far the walk through the frames gets.
 */
#include <gtest/gtest.h>

#include "ID3v2.h"
#include "TagBuilders.h"

namespace sonvia {
namespace {

using namespace std::string_literals;
using testing::B;
using testing::operator+;
using testing::Bytes;
using testing::Fill;
using testing::FrameId;
using testing::Id3v2Frame;
using testing::Id3v2Tag;
using testing::TextFrame;
using testing::Utf16;

class ID3v2Test : public ::testing::Test {
 protected:
  TID3v2 ReadFile(const Bytes& bytes) {
    TID3v2 tag;
    EXPECT_TRUE(tag.ReadFromFile(dir_.Write("a.mp3", bytes)));
    return tag;
  }
  // A tag of these frames, followed by some audio.
  TID3v2 Read(int version, const std::vector<Bytes>& frames, std::uint8_t flags = 0) {
    // The 64 bytes of padding behind the frames count towards the tag size; the 400 bytes of 0xFF
    // stand for audio outside it.
    return ReadFile(Id3v2Tag(version, frames, flags, 64) + Fill(400, 0xFF));
  }
  // Frames of a version-3 tag given as identifier and Windows-1252 text.
  TID3v2 ReadTexts(const std::vector<std::pair<std::string, std::string>>& texts) {
    std::vector<Bytes> frames;
    for (const auto& [id, text] : texts)
      frames.push_back(TextFrame(3, id, text));
    return Read(3, frames);
  }
  testing::TempDir dir_;
};

TEST_F(ID3v2Test, ReadsTextFramesOfEveryVersion) {
  for (int version : {2, 3, 4}) {
    const TID3v2 tag = Read(version, {TextFrame(version, FrameId(version, "TIT2"), "Song"),
                                      TextFrame(version, FrameId(version, "TPE1"), "Artist"),
                                      TextFrame(version, FrameId(version, "TALB"), "Album"),
                                      TextFrame(version, FrameId(version, "TRCK"), "3"),
                                      TextFrame(version, FrameId(version, "TYER"), "1999"),
                                      TextFrame(version, FrameId(version, "TCON"), "Jazz"),
                                      TextFrame(version, FrameId(version, "TCOM"), "Comp"),
                                      TextFrame(version, FrameId(version, "TENC"), "Enc"),
                                      TextFrame(version, FrameId(version, "TCOP"), "Copy"),
                                      TextFrame(version, FrameId(version, "TLAN"), "deu")});
    EXPECT_TRUE(tag.TagFound());
    EXPECT_EQ(tag.Version(), version);
    EXPECT_EQ(tag.Title(), "Song") << version;
    EXPECT_EQ(tag.Artist(), "Artist") << version;
    EXPECT_EQ(tag.Album(), "Album") << version;
    EXPECT_EQ(tag.Track(), 3) << version;
    EXPECT_EQ(tag.Year(), "1999") << version;
    EXPECT_EQ(tag.Genre(), "Jazz") << version;
    EXPECT_EQ(tag.Composer(), "Comp") << version;
    EXPECT_EQ(tag.EncodedBy(), "Enc") << version;
    EXPECT_EQ(tag.Copyright(), "Copy") << version;
    EXPECT_EQ(tag.Language(), "deu") << version;
  }
}

struct EncodingCase {
  const char* name;
  Bytes data;  // encoding byte and text
};

// "Grüße € 𝄞" (the last character outside the BMP) in every text encoding; Windows-1252
// lacks the last character.
TEST_F(ID3v2Test, DecodesTitlesByTheirTextEncoding) {
  const std::u16string text = u"Grüße € \U0001D11E";
  // The first byte of each entry is the encoding number, 0 to 3. Encoding 1 carries a byte-order
  // mark, encoding 2 is big-endian without one. The Windows-1252 literal is split because the "e"
  // would otherwise be read as another digit of the escape \xDF.
  const EncodingCase cases[] = {
      {"Windows-1252", Bytes{0} + B("Gr\xFC\xDF"
                                    "e \x80")},
      {"UTF-16 FF FE", Bytes{1, 0xFF, 0xFE} + Utf16(text) + Bytes{0, 0}},
      {"UTF-16 FE FF", Bytes{1, 0xFE, 0xFF} + Utf16(text, true) + Bytes{0, 0}},
      {"UTF-16BE", Bytes{2} + Utf16(text, true) + Bytes{0, 0}},
      {"UTF-8", Bytes{3} + B("Grüße € \U0001D11E") + Bytes{0}},
  };
  for (int version : {2, 3, 4}) {
    for (const auto& c : cases) {
      const TID3v2 tag = Read(version, {Id3v2Frame(version, FrameId(version, "TIT2"), c.data)});
      const std::string expected = c.data[0] == 0 ? "Grüße €" : "Grüße € \U0001D11E";
      EXPECT_EQ(tag.Title(), expected) << c.name << " in 2." << version;
    }
  }
}

TEST_F(ID3v2Test, DecodedTextsFollowTheNumberGenreAndYearRules) {
  // Holds the encoding byte 1 as well as the byte-order mark. With two bytes per character, the
  // rules for numbers, genres and years can give these results only when they work on the decoded
  // text, not on the raw bytes.
  const Bytes bom = {1, 0xFF, 0xFE};
  const TID3v2 tag = Read(4, {Id3v2Frame(4, "TRCK", bom + Utf16(u" 7/12")),
                              Id3v2Frame(4, "TCON", bom + Utf16(u"(17)Rock\u00e9")),
                              Id3v2Frame(4, "TDRC", Bytes{2} + Utf16(u"2004-05-01", true))});
  EXPECT_EQ(tag.Track(), 7);
  EXPECT_EQ(tag.Genre(), "Rocké");
  EXPECT_EQ(tag.Year(), "2004");
}

TEST_F(ID3v2Test, MalformedTextsStayReadable) {
  // 0xFF cannot occur in UTF-8, so it becomes U+FFFD and the "b" behind it survives. The artist
  // ends in 0x00 0xD8, which is 0xD800 in little-endian order: half of a surrogate pair, replaced
  // in the same way.
  const TID3v2 tag = Read(3, {Id3v2Frame(3, "TIT2",
                                         Bytes{3} + B("a\xFF"
                                                      "b")),
                              Id3v2Frame(3, "TPE1", Bytes{1} + Utf16(u"x") + Bytes{0x00, 0xD8}),
                              Id3v2Frame(3, "TALB", B("plain"))});
  EXPECT_EQ(tag.Title(), "a\uFFFDb");
  EXPECT_EQ(tag.Artist(), "x\uFFFD");  // no byte-order mark: little-endian
  EXPECT_EQ(tag.Album(), "plain");     // no encoding byte at all
}

TEST_F(ID3v2Test, FallsBackWhenTheFirstChoiceIsEmpty) {
  EXPECT_EQ(ReadTexts({{"TIT1", "Group"}}).Title(), "Group");
  EXPECT_EQ(ReadTexts({{"TIT2", "   "}, {"TIT1", "Group"}}).Title(), "Group");
  EXPECT_EQ(ReadTexts({{"TOAL", "Original"}}).Album(), "Original");
  EXPECT_EQ(ReadTexts({{"TPE1", "First"}, {"TPE1", "Second"}}).Artist(), "Second");
  // A later frame replaces an earlier one of the same name even when it is empty. "First" is
  // therefore lost, and the artist falls back to TOPE.
  EXPECT_EQ(ReadTexts({{"TPE1", "First"}, {"TOPE", "Orig"}, {"TPE1", ""}}).Artist(), "Orig");
}

TEST_F(ID3v2Test, DerivesTrackNumbers) {
  // The result is kept to one byte: 300 gives 300 - 256 = 44 and -1 gives 255. "$" introduces a
  // hexadecimal number, and text that is no number gives 0.
  const std::pair<std::string, int> cases[] = {{"7/12", 7}, {"07", 7},   {"$10", 16},
                                               {"A7", 0},   {"300", 44}, {"-1", 255}};
  for (const auto& [text, track] : cases) {
    EXPECT_EQ(ReadTexts({{"TRCK", text}}).Track(), track) << text;
  }
  EXPECT_EQ(ReadTexts({{"TIT2", "x"}}).Track(), 0);
}

TEST_F(ID3v2Test, TakesGenreBehindTheLastParenthesis) {
  // A number in parentheses is not looked up, so "(17)" alone gives no genre. "Rock (Live)" gives
  // none either, as nothing follows its last parenthesis.
  const std::pair<std::string, std::string> cases[] = {
      {"(17)Rock", "Rock"}, {"(17)", ""}, {"Jazz", "Jazz"}, {"Rock (Live)", ""}};
  for (const auto& [text, genre] : cases) {
    EXPECT_EQ(ReadTexts({{"TCON", text}}).Genre(), genre) << text;
  }
}

TEST_F(ID3v2Test, TakesYearFromRecordingTimeWhenMissing) {
  EXPECT_EQ(ReadTexts({{"TDRC", "2004-05-01"}}).Year(), "2004");
  // TDRC is used only when there is no year from TYER, whatever the two say.
  EXPECT_EQ(ReadTexts({{"TYER", "1999"}, {"TDRC", "2004"}}).Year(), "1999");
  EXPECT_EQ(Read(2, {TextFrame(2, "TOR", "1987")}).Year(), "1987");
}

TEST_F(ID3v2Test, ReadsCommentsBehindLanguageAndDescription) {
  const auto comment = [this](const Bytes& data) {
    return Read(3, {Id3v2Frame(3, "COMM", data)}).Comment();
  };
  EXPECT_EQ(comment(Bytes{0} + B("engx") + Bytes{0} + B("Hello")), "Hello");
  EXPECT_EQ(comment(Bytes{0} + B("eng") + Bytes{0} + B("Hello")), "Hello");
  EXPECT_EQ(comment(Bytes{3} + B("deu") + Bytes{0} + B("Grüße")), "Grüße");
  EXPECT_EQ(comment(Bytes{1} + B("eng") + Bytes{0xFF, 0xFE} + Utf16(u"d\u0100") + Bytes{0, 0} +
                    Bytes{0xFF, 0xFE} + Utf16(u"Grüße")),
            "Grüße");
  // The same trap in big-endian order: 01 00 is followed by the terminator 00 00, so a search by
  // single bytes would stop one byte too soon and shift the text.
  EXPECT_EQ(
      comment(Bytes{2} + B("eng") + Utf16(u"\u0100", true) + Bytes{0, 0} + Utf16(u"Hi", true)),
      "Hi");
  // Without a terminator the zero-filled rest ends the description: no text.
  EXPECT_EQ(comment(Bytes{0} + B("engHello")), "");
}

TEST_F(ID3v2Test, ReadsUserUrlBehindItsDescription) {
  // The encoding byte covers the description alone. The address behind it has one byte per
  // character even though the description is UTF-16.
  const TID3v2 tag = Read(3, {Id3v2Frame(3, "WXXX",
                                         Bytes{1} + Bytes{0xFF, 0xFE} + Utf16(u"Home") +
                                             Bytes{0, 0} + B("http://x.example"))});
  EXPECT_EQ(tag.UserUrl(), "http://x.example");
  const TID3v2 v2 = Read(2, {Id3v2Frame(2, "WXX", Bytes{0} + B("d") + Bytes{0} + B("http://y"))});
  EXPECT_EQ(v2.UserUrl(), "http://y");
}

TEST_F(ID3v2Test, ReadsAtMost250BytesOfAFrameAndFindsTheNextOne) {
  const std::string longTitle(399, 'a');
  // With the encoding byte the frame holds 400 bytes. The first 250 are that byte and 249 letters.
  // "Next" is found only if the walk goes on by the frame's stated size and not by the number of
  // bytes read.
  const TID3v2 tag = ReadTexts({{"TIT2", longTitle}, {"TPE1", "Next"}});
  EXPECT_EQ(tag.Title(), std::string(249, 'a'));
  EXPECT_EQ(tag.Artist(), "Next");
}

TEST_F(ID3v2Test, DecodesFrameSizesOfVersion4AsSevenBitGroups) {
  const Bytes data = Bytes{0} + B(std::string(199, 'b'));
  // The size bytes 0x01 0x48 mean 1 * 128 + 72 = 200. Read as a plain number they would be 328,
  // and the walk would miss the frame behind.
  const Bytes frame = B("TIT2") + Bytes{0, 0, 0x01, 0x48, 0, 0} + data;  // 200 bytes
  const TID3v2 tag = Read(4, {frame, TextFrame(4, "TPE1", "Behind")});
  EXPECT_EQ(tag.Title(), std::string(199, 'b'));
  EXPECT_EQ(tag.Artist(), "Behind");
}

TEST_F(ID3v2Test, ExtendedHeaderHidesAllFrames) {
  // These bytes stand where the first frame would be, and their leading zero cannot begin a frame
  // identifier. The title behind them is expected to stay unread.
  const Bytes extended = {0, 0, 0, 6, 0, 0};
  const TID3v2 tag = Read(3, {extended, TextFrame(3, "TIT2", "Song")}, 0x40);
  EXPECT_TRUE(tag.TagFound());
  EXPECT_EQ(tag.Title(), "");
}

TEST_F(ID3v2Test, GarbageOrPaddingEndsTheWalk) {
  // The lower-case "t" is no start of an identifier. The walk does not look for a later valid
  // frame, so the artist is not found.
  const TID3v2 tag = Read(3, {TextFrame(3, "TIT2", "Song"), B("tXXX"), TextFrame(3, "TPE1", "X")});
  EXPECT_EQ(tag.Title(), "Song");
  EXPECT_EQ(tag.Artist(), "");
}

TEST_F(ID3v2Test, UnknownVersionSetsOnlyHeaderResults) {
  const TID3v2 tag = Read(5, {TextFrame(3, "TIT2", "Song")});
  EXPECT_TRUE(tag.TagFound());
  EXPECT_EQ(tag.Version(), 5);
  EXPECT_EQ(tag.Title(), "");
  EXPECT_EQ(tag.Track(), 0);
}

TEST_F(ID3v2Test, ComputesTagSize) {
  const Bytes frames = TextFrame(3, "TIT2", "Song");
  const Bytes plain = Id3v2Tag(3, {frames}, 0, 10) + Fill(300, 0xFF);
  EXPECT_EQ(ReadFile(plain).TagSize(), static_cast<int>(frames.size() + 10 + 10));
  // Flag 0x10 announces a footer, which adds ten bytes: the 20 below are header and footer, the
  // other 10 the padding.
  const Bytes footer = Id3v2Tag(3, {frames}, 0x10, 10) + Fill(300, 0xFF);
  EXPECT_EQ(ReadFile(footer).TagSize(), static_cast<int>(frames.size() + 10 + 20));
  // The size bytes are taken whole, bit 7 included.
  const Bytes big = B("ID3") + Bytes{3, 0, 0, 0, 0, 0x80, 0} + Fill(20000, 0);
  // 0x80 in the third size byte counts 128 * 128 = 16384, and the header adds 10. The 20000 bytes
  // of filler keep the tag within the file; a tag that reaches beyond it has its size reported as
  // 0.
  EXPECT_EQ(ReadFile(big).TagSize(), 16384 + 10);
}

TEST_F(ID3v2Test, TagLargerThanTheFileGivesNoFrames) {
  Bytes bytes = Id3v2Tag(3, {TextFrame(3, "TIT2", "Song")});
  // The highest size byte counts 2097152 each, so the tag now claims over 266 million bytes. The
  // header is still recognised, but size and frames are given up.
  bytes[6] = 0x7F;
  const TID3v2 tag = ReadFile(bytes);
  EXPECT_TRUE(tag.TagFound());
  EXPECT_EQ(tag.TagSize(), 0);
  EXPECT_EQ(tag.Title(), "");
}

TEST_F(ID3v2Test, FileEndingInsideAFrameKeepsEarlierFrames) {
  Bytes bytes = Id3v2Tag(3, {TextFrame(3, "TIT2", "Song"), TextFrame(3, "TPE1", "Artist")});
  const TID3v2 whole = ReadFile(bytes + Fill(100, 0));
  // Shows that the second frame is readable while the file is whole, so that its absence below
  // comes from the cut.
  ASSERT_EQ(whole.Artist(), "Artist");
  // The tag size no longer fits the file, so put it right and cut inside the second frame.
  bytes.resize(bytes.size() - 3);
  // Changes the lowest size byte alone, which works while the tag is so small that this byte is at
  // least 3; otherwise it would wrap around.
  bytes[9] = static_cast<std::uint8_t>(bytes[9] - 3);
  const TID3v2 cut = ReadFile(bytes);
  EXPECT_EQ(cut.Title(), "Song");
  EXPECT_EQ(cut.Artist(), "");
}

TEST_F(ID3v2Test, FilesWithoutTagOrTooShort) {
  TID3v2 tag;
  EXPECT_TRUE(tag.ReadFromFile(dir_.Write("none.mp3", Fill(500, 0xFF))));
  EXPECT_FALSE(tag.TagFound());
  // Nine bytes, one less than the tag header. The suffix s keeps the zero bytes, at which a plain
  // C string would end.
  EXPECT_FALSE(tag.ReadFromFile(dir_.Write("short.mp3", B("ID3\x03\0\0\0\0\0"s))));
  EXPECT_FALSE(tag.ReadFromFile(dir_.PathOf("missing.mp3")));
  EXPECT_FALSE(tag.ReadFromFile(dir_.PathOf("")));
}

TEST_F(ID3v2Test, SecondReadResetsEveryResult) {
  TID3v2 tag;
  ASSERT_TRUE(tag.ReadFromFile(dir_.Write("a.mp3", Id3v2Tag(3, {TextFrame(3, "TIT2", "A")}))));
  ASSERT_EQ(tag.Title(), "A");
  ASSERT_TRUE(tag.ReadFromFile(dir_.Write("b.mp3", Fill(100, 0))));
  EXPECT_FALSE(tag.TagFound());
  EXPECT_EQ(tag.Title(), "");
  EXPECT_EQ(tag.TagSize(), 0);
}

}  // namespace
}  // namespace sonvia
