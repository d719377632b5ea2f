/*
 * Checks which texts and pictures ReadCarriedTags takes from a source file, what it leaves out and
 * what it lists as refused. The tests make or pick a file, read it and compare the result with
 * what the file is known to hold. The files come from ffmpeg or oggenc, from tag blocks joined
 * byte by byte to plain audio, or from stored samples. SourcesWithCover pairs file names with
 * functions that make them, so that one loop can hold the listed containers to the same three
 * texts and one PNG.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <taglib/mp4file.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "CarriedTags.h"
#include "Files.h"
#include "MadeFiles.h"
#include "RunProgram.h"
#include "SourceTagCells.h"
#include "TagBlocks.h"
#include "TagBuilders.h"
#include "TextCodec.h"
#include "WavBuilder.h"

namespace sonvia {
namespace {

using namespace std::string_literals;
using testing::B;
using testing::Bytes;
using testing::RealFile;
using testing::TempDir;
using testing::operator+;

// The umlauts matter: they take one byte in ISO-8859-1 and two in UTF-8, so a reader that mixes up
// the encodings gives a different text.
const std::string kAlbumArtist = "Ä Künstler";
const std::string kDisc = "2/3";
const std::string kComposer = "Komponist Ö";

// The carried texts under ffmpeg's own key names; its muxers turn these into the keys of the
// container, such as TPE2 in ID3v2.
std::vector<std::string> CarriedMetadata() {
  return {"-metadata", "album_artist=" + kAlbumArtist, "-metadata", "disc=" + kDisc,
          "-metadata", "composer=" + kComposer};
}

// ffmpeg options that store picture.png as the front cover.
std::vector<std::string> FfmpegCover() {
  // Input 0 is the audio and input 1 the picture, so the picture has to be passed as the second
  // input. Copying the stream keeps the PNG bytes unchanged, which the later comparison needs.
  return {"-map",           "0:a",
          "-map",           "1:v",
          "-c:v",           "copy",
          "-disposition:v", "attached_pic",
          "-metadata:s:v",  "comment=Cover (front)"};
}

// Three bytes become 24 bits in n and leave as four digits of 6 bits; missing bytes count as zero.
// A last single byte 0x4D gives n = 0x4D0000 and the digits 19 and 16, so "TQ==". Empty data gives
// an empty result.
Bytes Base64(const Bytes& data) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  Bytes out;
  for (std::size_t i = 0; i < data.size(); i += 3) {
    const std::uint32_t n = (data[i] << 16) | (i + 1 < data.size() ? data[i + 1] << 8 : 0) |
                            (i + 2 < data.size() ? data[i + 2] : 0);
    for (std::size_t k = 0; k < 4; ++k) {
      // With r bytes left, r + 1 digits carry data: for r = 2 the places 0, 1 and 2 are digits and
      // place 3 is padding. With three or more left, no padding appears.
      out.push_back(k <= data.size() - i ? digits[(n >> (18 - 6 * k)) & 63] : '=');
    }
  }
  return out;
}

// Handles ASCII and the two-byte characters that start with 0xC3, such as the umlauts. Other bytes
// pass through unchanged, so the input must hold no other multi-byte characters.
Bytes Latin1(const std::string& utf8) {
  Bytes out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(utf8[i]);
    if (c == 0xC3 && i + 1 < utf8.size()) {
      // The low six bits of the second byte are set on 0xC0: "Ä" is C3 84 and gives C0 | 04 = C4.
      // The index moves past that second byte here.
      out.push_back(static_cast<std::uint8_t>(0xC0 | (utf8[++i] & 0x3F)));
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// The frame body is encoding byte 0 (ISO-8859-1), the MIME type and a zero byte, the picture type,
// the description and a zero byte, then the picture. The picture has no length of its own and runs
// to the end of the frame.
Bytes ApicFrame(int type, const std::string& mime, const Bytes& picture) {
  return testing::Id3v2Frame(3, "APIC",
                             Bytes{0} + B(mime) + Bytes{0, static_cast<std::uint8_t>(type)} +
                                 B("Bild") + Bytes{0} + picture);
}

// An ID3v2.3 tag with the carried texts (ISO-8859-1) and the pictures.
Bytes CarriedId3v2(const std::vector<Bytes>& pictureFrames) {
  // The leading zero byte declares ISO-8859-1, so the text has to go through Latin1; UTF-8 bytes
  // would read back as two characters per umlaut.
  std::vector<Bytes> frames = {testing::Id3v2Frame(3, "TPE2", Bytes{0} + Latin1(kAlbumArtist)),
                               testing::TextFrame(3, "TPOS", kDisc),
                               testing::Id3v2Frame(3, "TCOM", Bytes{0} + Latin1(kComposer))};
  frames.insert(frames.end(), pictureFrames.begin(), pictureFrames.end());
  return testing::Id3v2Tag(3, frames);
}

// A RIFF file with one more chunk, its size field grown to match.
Bytes WithChunk(Bytes riff, const std::string& id, const Bytes& payload) {
  // The chunk's size field leaves out the pad byte that odd payloads get, but the RIFF size
  // includes it. A payload of 5 bytes makes the file 8 + 5 + 1 = 14 bytes longer.
  riff = riff + B(id) + testing::U32LE(static_cast<std::uint32_t>(payload.size())) + payload;
  if (payload.size() % 2 != 0) riff.push_back(0);
  // The RIFF size does not count the first 8 bytes, the identifier and this field itself. It has
  // to be computed after the padding.
  const Bytes size = testing::U32LE(static_cast<std::uint32_t>(riff.size() - 8));
  std::copy(size.begin(), size.end(), riff.begin() + 4);
  return riff;
}

// The value of a WM/Picture attribute: picture type, data length in 32 bits little-endian, MIME
// type and description as wide strings, then the data.
Bytes AsfPicture(const Bytes& picture) {
  return Bytes{3} + testing::U32LE(static_cast<std::uint32_t>(picture.size())) +
         testing::WideString(u"image/png") + testing::WideString(u"Bild") + picture;
}

using Maker = std::function<std::string(const TempDir&, const Bytes& png)>;
// The name labels failures; make writes the file into the given folder and returns its path.
struct Source {
  const char* name;
  Maker make;
};

// Returns recipes, not files: nothing is made until the test calls make. The helper lambdas copy
// their arguments into the functions they return, because those outlive this call.
std::vector<Source> SourcesWithCover() {
  const auto ffmpeg = [](const char* name, std::vector<std::string> codec) -> Maker {
    return [name, codec](const TempDir& dir, const Bytes& png) {
      const std::string picture = dir.Write("cover.png", png);
      std::vector<std::string> options = FfmpegCover();
      options.insert(options.end(), codec.begin(), codec.end());
      const std::vector<std::string> carried = CarriedMetadata();
      options.insert(options.end(), carried.begin(), carried.end());
      return testing::MakeWithFfmpeg(dir, name, options, {"-i", picture});
    };
  };
  const auto withId3v2 = [](const char* name, const char* sample) -> Maker {
    return [name, sample](const TempDir& dir, const Bytes& png) {
      return dir.Write(
          name, CarriedId3v2({ApicFrame(3, "image/png", png)}) + test::ReadFile(RealFile(sample)));
    };
  };
  // The APE tag goes behind the audio. Its cover item holds a description, a zero byte and the
  // picture but no MIME type, so the reader has to tell image/png from the data.
  const auto withApe = [](const char* name, const char* sample) -> Maker {
    return [name, sample](const TempDir& dir, const Bytes& png) {
      return dir.Write(
          name, test::ReadFile(RealFile(sample)) +
                    testing::ApeTag({{"Album Artist", B(kAlbumArtist)},
                                     {"Disc", B(kDisc)},
                                     {"Composer", B(kComposer)},
                                     {"Cover Art (Front)", B("Bild") + Bytes{0} + png, true}}));
    };
  };
  return {
      {"song.flac", ffmpeg("song.flac", {})},
      {"song.mp3", ffmpeg("song.mp3", {"-c:a", "libmp3lame", "-id3v2_version", "3"})},
      {"song.mp4", ffmpeg("song.mp4", {"-c:a", "aac"})},
      {"song.aiff", ffmpeg("song.aiff", {"-write_id3v2", "1"})},
      {"song.ogg",
       [](const TempDir& dir, const Bytes& png) {
         // Vorbis comments hold text, so the binary picture block goes in as Base64.
         const Bytes block = testing::FlacPictureData(3, "image/png", "Bild", png);
         const std::string wav = dir.Write("in.wav", test::MakeWav({}, true));
         const std::string out = dir.PathOf("song.ogg");
         const Bytes b64 = Base64(block);
         // ASSERT_EQ would not compile here, since it returns without a value and this lambda
         // returns a string. The final "-" makes oggenc read the WAV from standard input.
         EXPECT_EQ(
             test::RunProgram(
                 "oggenc",
                 {"-Q", "-c", "ALBUMARTIST=" + kAlbumArtist, "-c", "DISCNUMBER=" + kDisc, "-c",
                  "COMPOSER=" + kComposer, "-c",
                  "METADATA_BLOCK_PICTURE=" + std::string(b64.begin(), b64.end()), "-o", out, "-"},
                 wav)
                 .exitCode,
             0);
         return out;
       }},
      {"song.wma",
       [](const TempDir& dir, const Bytes& png) {
         // The wide texts repeat kAlbumArtist, kDisc and kComposer by hand and have to change with
         // them.
         return dir.Write("song.wma",
                          testing::PlausibleWma({testing::ExtendedContentDescription(
                              {testing::StringDescriptor(u"WM/AlbumArtist", u"Ä Künstler"),
                               testing::StringDescriptor(u"WM/PartOfSet", u"2/3"),
                               testing::StringDescriptor(u"WM/Composer", u"Komponist Ö"),
                               {u"WM/Picture", 1, AsfPicture(png)}})}));
       }},
      {"song.wav",
       [](const TempDir& dir, const Bytes& png) {
         // RIFF identifiers have four characters, so the space in "id3 " is part of the name.
         return dir.Write("song.wav", WithChunk(test::MakeWav({.seconds = 0.1}, false), "id3 ",
                                                CarriedId3v2({ApicFrame(3, "image/png", png)})));
       }},
      {"song.aac",
       [](const TempDir& dir, const Bytes& png) {
         const std::string adts = testing::MakeWithFfmpeg(dir, "plain.aac", {"-c:a", "aac"});
         return dir.Write("song.aac",
                          CarriedId3v2({ApicFrame(3, "image/png", png)}) + test::ReadFile(adts));
       }},
      {"song.mp2", withId3v2("song.mp2", "mp2-mpeg2-lsf-22k.mp2")},
      {"song.mp1", withId3v2("song.mp1", "mp1-mpeg1-44k.mp1")},
      {"song.mpc", withApe("song.mpc", "mpc-sv7-click-notags.mpc")},
      {"song.ape", withApe("song.ape", "ape-399-notags.ape")},
  };
}

TEST(CarriedTagsReadTest, EverySourceTypeGivesItsCoverAndCarriedTexts) {
  const TempDir dir;
  const Bytes png = testing::PictureBytes(dir, "png");
  // With an empty picture the comparison below would prove nothing about the image data.
  ASSERT_FALSE(png.empty());
  for (const Source& source : SourcesWithCover()) {
    const CarriedTags tags = ReadCarriedTags(source.make(dir, png));
    EXPECT_EQ(tags.First("ALBUMARTIST"), kAlbumArtist) << source.name;
    EXPECT_EQ(tags.First("DISCNUMBER"), kDisc) << source.name;
    EXPECT_EQ(tags.First("COMPOSER"), kComposer) << source.name;
    // Guards the access to pictures[0]. A failure ends the whole test, so the sources after it are
    // not tried.
    ASSERT_EQ(tags.pictures.size(), 1u) << source.name;
    EXPECT_EQ(tags.pictures[0].data, png) << source.name;
    EXPECT_EQ(tags.pictures[0].mimeType, "image/png") << source.name;
    EXPECT_EQ(tags.pictures[0].pictureType, 3) << source.name;
    EXPECT_TRUE(tags.refused.empty()) << source.name;
  }
}

TEST(CarriedTagsReadTest, RealFilesGiveTheirWholeTagSet) {
  // The expected values belong to the stored samples; replacing a sample means changing them here.
  const CarriedTags flac = ReadCarriedTags(RealFile("flac-vorbiscomment.flac"));
  ASSERT_EQ(flac.pictures.size(), 1u);
  EXPECT_EQ(flac.pictures[0].mimeType, "image/png");
  EXPECT_EQ(flac.pictures[0].description, "A pixel.");
  EXPECT_EQ(flac.pictures[0].data.size(), 150u);

  const CarriedTags mp3 = ReadCarriedTags(RealFile("mp3-id3v23-utf16-id3v11.mp3"));
  // The middle letter lies outside ISO-8859-1, so it comes through only when the text is decoded
  // as Unicode.
  EXPECT_EQ(mp3.First("ALBUMARTIST"), "aaᱬbb");
  EXPECT_EQ(mp3.First("DISCNUMBER"), "03/04");
  EXPECT_EQ(mp3.First("COMPOSER"), "ccᱬdd");
  EXPECT_FALSE(mp3.First("TITLE").empty());
  EXPECT_FALSE(mp3.First("COMMENT").empty());
  ASSERT_FALSE(mp3.pictures.empty());
  EXPECT_EQ(mp3.pictures[0].mimeType, "image/jpeg");
  EXPECT_EQ(mp3.pictures[0].pictureType, 3);

  const CarriedTags ape = ReadCarriedTags(RealFile("ape-399-apev2.ape"));
  EXPECT_EQ(ape.First("DISCNUMBER"), "4");
  EXPECT_EQ(ape.First("COMPOSER"), "the composer");
  EXPECT_TRUE(ape.pictures.empty());

  // The encoder's own texts describe that file, not the music.
  const CarriedTags wma = ReadCarriedTags(RealFile("wma-v2-nonascii-typed-ecd.wma"));
  EXPECT_EQ(wma.First("TRACKNUMBER"), "6/15");
  // A key that still starts with "WM/" would be a raw ASF attribute name that was neither
  // translated nor left out.
  for (const auto& [key, values] : wma.properties) {
    EXPECT_FALSE(key.starts_with("WM/") || key == "LENGTH" || key == "ENCODING") << key;
    for (const std::string& value : values)
      EXPECT_FALSE(value.empty()) << key;
  }
  EXPECT_TRUE(ReadCarriedTags(RealFile("mp3-notags.mp3")).empty());
}

TEST(CarriedTagsReadTest, EveryPictureComesTheFrontCoverFirst) {
  const TempDir dir;
  const Bytes png = testing::PictureBytes(dir, "png");
  const Bytes jpg = testing::PictureBytes(dir, "jpg");
  const Bytes audio = test::ReadFile(RealFile("mp3-notags.mp3"));
  // The frames stand in the order 0, 4, 3 and are expected as 3, 0, 4: the front cover moves to
  // the start, the others keep their order in the file.
  const std::string front = dir.Write(
      "front.mp3", CarriedId3v2({ApicFrame(0, "image/png", png), ApicFrame(4, "image/png", png),
                                 ApicFrame(3, "image/jpeg", jpg)}) +
                       audio);
  const CarriedTags tags = ReadCarriedTags(front);
  ASSERT_EQ(tags.pictures.size(), 3u);
  EXPECT_EQ(tags.pictures[0].data, jpg);
  EXPECT_EQ(tags.pictures[0].pictureType, 3);
  EXPECT_EQ(tags.pictures[1].pictureType, 0);
  EXPECT_EQ(tags.pictures[2].pictureType, 4);
  EXPECT_EQ(tags.pictures[2].description, "Bild");

  // Without a front cover nothing moves: 4 stays before 0, so the pictures are not sorted by type
  // number.
  const std::string noFront = dir.Write(
      "first.mp3",
      CarriedId3v2({ApicFrame(4, "image/jpeg", jpg), ApicFrame(0, "image/png", png)}) + audio);
  const CarriedTags others = ReadCarriedTags(noFront);
  ASSERT_EQ(others.pictures.size(), 2u);
  EXPECT_EQ(others.pictures[0].pictureType, 4);
  EXPECT_EQ(others.pictures[1].pictureType, 0);
}

TEST(CarriedTagsReadTest, PicturesOver16MiBAreSkipped) {
  const TempDir dir;
  const Bytes png = testing::PictureBytes(dir, "png");
  const Bytes audio = test::ReadFile(RealFile("mp3-notags.mp3"));
  Bytes huge = png;
  // Zeros extend the PNG to one byte over the limit. Only its size counts here, not whether it can
  // be decoded.
  huge.resize(kMaxPictureBytes + 1, 0);
  const CarriedTags over = ReadCarriedTags(dir.Write(
      "over.mp3",
      CarriedId3v2({ApicFrame(3, "image/png", huge), ApicFrame(0, "image/png", png)}) + audio));
  EXPECT_EQ(over.First("ALBUMARTIST"), kAlbumArtist);
  // The small picture behind the oversized one still arrives, so the limit drops a single picture
  // and not the rest.
  ASSERT_EQ(over.pictures.size(), 1u);
  EXPECT_EQ(over.pictures[0].data, png);

  // A picture of exactly the limit is still accepted.
  huge.resize(kMaxPictureBytes);
  const CarriedTags at =
      ReadCarriedTags(dir.Write("at.mp3", CarriedId3v2({ApicFrame(3, "image/png", huge)}) + audio));
  ASSERT_EQ(at.pictures.size(), 1u);
  EXPECT_EQ(at.pictures[0].data.size(), kMaxPictureBytes);
}

TEST(CarriedTagsReadTest, BrokenPictureStillGivesTheOtherTags) {
  const TempDir dir;
  const Bytes png = testing::PictureBytes(dir, "png");
  Bytes picture = testing::FlacPictureData(3, "image/png", "", png);
  // The block starts with 4 bytes of picture type and 4 bytes of big-endian MIME length. Byte 4 is
  // the highest of that length, so 9 becomes 0x7F000009, over two billion.
  picture[4] = 0x7F;  // a MIME type length far beyond the block
  // The broken block stands before the comments, so the reader has to get past it to reach the
  // texts.
  const Bytes flac = testing::FlacFile(
      {testing::FlacBlock(6, picture, false),
       testing::FlacBlock(4,
                          testing::VorbisCommentData({"ALBUMARTIST=" + kAlbumArtist, "TITLE=Titel",
                                                      "COMPOSER=" + kComposer}),
                          true)});
  const std::string path = dir.Write("broken-picture.flac", flac);
  const CarriedTags tags = ReadCarriedTags(path);
  EXPECT_TRUE(tags.pictures.empty());
  EXPECT_EQ(tags.First("ALBUMARTIST"), kAlbumArtist);
  EXPECT_EQ(tags.First("COMPOSER"), kComposer);
  // The reader of the source's cells has to cope with the same broken block; its cell 1 is the
  // title.
  ASSERT_TRUE(ReadSourceTagCells(path));
  EXPECT_EQ((*ReadSourceTagCells(path))[1], "Titel");

  // An APIC frame cut short inside its MIME type.
  const CarriedTags mp3 = ReadCarriedTags(dir.Write(
      "broken-apic.mp3", CarriedId3v2({testing::Id3v2Frame(3, "APIC", Bytes{0} + B("ima"))}) +
                             test::ReadFile(RealFile("mp3-notags.mp3"))));
  // Nothing ends the MIME type and no data follows it, so the frame gives no picture at all rather
  // than an empty one.
  EXPECT_TRUE(mp3.pictures.empty());
  EXPECT_EQ(mp3.First("ALBUMARTIST"), kAlbumArtist);
}

TEST(CarriedTagsReadTest, TheDescriptorStillGivesTheTagsOfARemovedSource) {
  const TempDir dir;
  const std::string path = testing::MakeWithFfmpeg(dir, "gone.flac", CarriedMetadata());
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // Starting in the middle of the file shows that reading does not depend on the descriptor's
  // offset.
  ASSERT_EQ(::lseek(fd, 123, SEEK_SET), 123);
  // The open descriptor keeps the file's data alive, but the path now leads nowhere, so the tags
  // can only come through fd.
  ASSERT_EQ(::unlink(path.c_str()), 0);
  const CarriedTags tags = ReadCarriedTags(fd, path);
  EXPECT_EQ(tags.First("COMPOSER"), kComposer);
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 123) << "the caller's offset stays";
  ::close(fd);
  // Neither the path alone nor an invalid descriptor gives tags; both end in an empty result.
  EXPECT_TRUE(ReadCarriedTags(path).empty());
  EXPECT_TRUE(ReadCarriedTags(-1, path).empty());
}

TEST(CarriedTagsReadTest, FreeformMp4AtomsAndOwnAsfAttributesAreRead) {
  const TempDir dir;
  const std::string m4a =
      testing::MakeWithFfmpeg(dir, "rg.m4a", {"-c:a", "aac", "-metadata", "title=T"});
  {
    // The inner block closes this file before it is read again. Freeform names have the form
    // ----:owner:name, and the key expected below is the name alone in upper case.
    TagLib::MP4::File file(m4a.c_str());
    file.tag()->setItem("----:com.apple.iTunes:replaygain_track_gain",
                        TagLib::StringList("-6.50 dB"));
    file.tag()->setItem("----:com.apple.iTunes:iTunSMPB", TagLib::StringList("00000000 ..."));
    ASSERT_TRUE(file.save());
  }
  const CarriedTags mp4 = ReadCarriedTags(m4a);
  EXPECT_EQ(mp4.First("REPLAYGAIN_TRACK_GAIN"), "-6.50 dB");
  EXPECT_FALSE(mp4.properties.contains("ITUNSMPB")) << "gapless data of the source's encoding";
  EXPECT_EQ(mp4.First("TITLE"), "T");

  const Bytes wma = testing::PlausibleWma({testing::ExtendedContentDescription(
      {testing::StringDescriptor(u"replaygain_album_gain", u"-7.00 dB"),
       testing::StringDescriptor(u"title", u"doppelt"),
       testing::StringDescriptor(u"WM/EncodingTime", u"x")})});
  const CarriedTags asf = ReadCarriedTags(dir.Write("rg.wma", wma));
  EXPECT_EQ(asf.First("REPLAYGAIN_ALBUM_GAIN"), "-7.00 dB");
  // One key means that the other two attributes, "title" and the encoding time, stayed out.
  EXPECT_EQ(asf.properties.size(), 1u);
}

// Sources as a hostile tagger might leave them: thousands of comments, megabytes of lyrics, a
// thousand pictures, values that are no UTF-8, names with "=", control characters or umlauts.
TEST(CarriedTagsReadTest, HostileTagSetsAreCutToWhatCanBeCarriedSafely) {
  const TempDir dir;
  std::vector<std::string> comments = {"LYRICS=" + std::string(3 << 20, 'l'),
                                       "TITLE=Titel \xff\xfe kaputt",
                                       "COMMENT=a\x01"
                                       "b"};
  // Named to sort behind the others, so that the limit leaves out some of these.
  for (int i = 0; i < 3000; ++i)
    comments.push_back("X" + std::to_string(i) + "=" + std::to_string(i));
  // Many values under one key reach the limit per key, which is separate from the limit on keys.
  for (int i = 0; i < 300; ++i)
    comments.push_back("ARTIST=Künstler " + std::to_string(i));
  std::vector<Bytes> blocks = {testing::FlacBlock(4, testing::VorbisCommentData(comments), false)};
  const Bytes png = testing::PictureBytes(dir, "png");
  // The types run from 0 to 20 and start again, so the first front cover is the fourth picture.
  // The last picture carries the flag that ends the metadata blocks.
  for (int i = 0; i < 1000; ++i)
    blocks.push_back(
        testing::FlacBlock(6, testing::FlacPictureData(i % 21, "image/png", "", png), i == 999));
  const std::string path = dir.Write("hostile.flac", testing::FlacFile(blocks));

  const auto started = std::chrono::steady_clock::now();
  const CarriedTags tags = ReadCarriedTags(path);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  EXPECT_EQ(tags.properties.size(), kMaxCarriedKeys);
  // 3 << 20 is 3,145,728 bytes, and a text of that length has to come back whole.
  EXPECT_EQ(tags.First("LYRICS").size(), std::size_t{3} << 20);
  // TagLib gives no text for invalid UTF-8; nothing invalid is carried.
  for (const auto& [key, values] : tags.properties) {
    for (const std::string& value : values)
      EXPECT_EQ(tags::SanitizeUtf8(value), value) << key;
  }
  // Control characters stay in values, though names with them are refused below. The literal is
  // split because \x01b would be read as the single character 0x1B.
  EXPECT_EQ(tags.First("COMMENT"),
            "a\x01"
            "b");
  EXPECT_EQ(tags.properties.at("ARTIST").size(), kMaxValuesPerKey);
  EXPECT_EQ(tags.pictures.size(), kMaxCarriedPictures);
  EXPECT_EQ(tags.pictures[0].pictureType, 3);
  EXPECT_LE(tags.refused.size(), kMaxRefusedListed);
  // ARTIST is among the properties and still listed here: losing some of its values is enough.
  EXPECT_EQ(tags.refused.front(), "ARTIST");

  // TXXX frames may be named anything: names other outputs cannot hold are refused.
  const std::string badNames = dir.Write(
      "names.mp3", testing::Id3v2Tag(3, {testing::Id3v2Frame(3, "TXXX", B("\0BAD=KEY\0x"s)),
                                         testing::Id3v2Frame(3, "TXXX", B("\0CTRL\x01KEY\0x"s)),
                                         testing::Id3v2Frame(3, "TXXX", B("\0F\xDCR\0x"s)),
                                         testing::Id3v2Frame(3, "TXXX", B("\0GOOD KEY\0x"s))}) +
                       test::ReadFile(RealFile("mp3-notags.mp3")));
  const CarriedTags named = ReadCarriedTags(badNames);
  EXPECT_EQ(named.properties, (TagProperties{{"GOOD KEY", {"x"}}}));
  EXPECT_EQ(named.refused, (std::vector<std::string>{"BAD=KEY", "CTRL\x01KEY", "FÜR"}));

  // Pictures beyond the total stay behind, the later ones first.
  Bytes big = png;
  // Each picture has 15 << 20 = 15,728,640 bytes. Four make 60 MiB and have to fit; the fifth
  // would make 75 MiB and is left out, although it is no larger than the others.
  big.resize(15 << 20, 1);
  const CarriedTags heavy = ReadCarriedTags(dir.Write(
      "heavy.mp3", CarriedId3v2({ApicFrame(3, "image/png", big), ApicFrame(4, "image/png", big),
                                 ApicFrame(5, "image/png", big), ApicFrame(6, "image/png", big),
                                 ApicFrame(7, "image/png", big)}) +
                       test::ReadFile(RealFile("mp3-notags.mp3"))));
  EXPECT_EQ(heavy.pictures.size(), 4u);
  EXPECT_EQ(heavy.pictures.back().pictureType, 6);
  EXPECT_EQ(heavy.First("COMPOSER"), kComposer);
}

}  // namespace
}  // namespace sonvia
