#include <gtest/gtest.h>

#include <functional>

#include "CarriedTags.h"
#include "Files.h"
#include "MadeFiles.h"
#include "RunProgram.h"
#include "SourceTagCells.h"
#include "TagBlocks.h"
#include "TagBuilders.h"
#include "WavBuilder.h"

namespace sonvia {
namespace {

using testing::B;
using testing::Bytes;
using testing::RealFile;
using testing::TempDir;
using testing::operator+;

const std::string kAlbumArtist = "Ä Künstler";
const std::string kDisc = "2/3";
const std::string kComposer = "Komponist Ö";

std::vector<std::string> CarriedMetadata() {
  return {"-metadata", "album_artist=" + kAlbumArtist, "-metadata", "disc=" + kDisc,
          "-metadata", "composer=" + kComposer};
}

// ffmpeg options that store picture.png as the front cover.
std::vector<std::string> FfmpegCover() {
  return {"-map",           "0:a",
          "-map",           "1:v",
          "-c:v",           "copy",
          "-disposition:v", "attached_pic",
          "-metadata:s:v",  "comment=Cover (front)"};
}

Bytes Base64(const Bytes& data) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  Bytes out;
  for (std::size_t i = 0; i < data.size(); i += 3) {
    const std::uint32_t n = (data[i] << 16) | (i + 1 < data.size() ? data[i + 1] << 8 : 0) |
                            (i + 2 < data.size() ? data[i + 2] : 0);
    for (std::size_t k = 0; k < 4; ++k) {
      out.push_back(k <= data.size() - i ? digits[(n >> (18 - 6 * k)) & 63] : '=');
    }
  }
  return out;
}

Bytes Latin1(const std::string& utf8) {
  Bytes out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(utf8[i]);
    if (c == 0xC3 && i + 1 < utf8.size()) {
      out.push_back(static_cast<std::uint8_t>(0xC0 | (utf8[++i] & 0x3F)));
    } else {
      out.push_back(c);
    }
  }
  return out;
}

Bytes ApicFrame(int type, const std::string& mime, const Bytes& picture) {
  return testing::Id3v2Frame(3, "APIC",
                             Bytes{0} + B(mime) + Bytes{0, static_cast<std::uint8_t>(type)} +
                                 B("Bild") + Bytes{0} + picture);
}

// An ID3v2.3 tag with the carried texts (ISO-8859-1) and the pictures.
Bytes CarriedId3v2(const std::vector<Bytes>& pictureFrames) {
  std::vector<Bytes> frames = {testing::Id3v2Frame(3, "TPE2", Bytes{0} + Latin1(kAlbumArtist)),
                               testing::TextFrame(3, "TPOS", kDisc),
                               testing::Id3v2Frame(3, "TCOM", Bytes{0} + Latin1(kComposer))};
  frames.insert(frames.end(), pictureFrames.begin(), pictureFrames.end());
  return testing::Id3v2Tag(3, frames);
}

// A RIFF file with one more chunk, its size field grown to match.
Bytes WithChunk(Bytes riff, const std::string& id, const Bytes& payload) {
  riff = riff + B(id) + testing::U32LE(static_cast<std::uint32_t>(payload.size())) + payload;
  if (payload.size() % 2 != 0) riff.push_back(0);
  const Bytes size = testing::U32LE(static_cast<std::uint32_t>(riff.size() - 8));
  std::copy(size.begin(), size.end(), riff.begin() + 4);
  return riff;
}

Bytes AsfPicture(const Bytes& picture) {
  return Bytes{3} + testing::U32LE(static_cast<std::uint32_t>(picture.size())) +
         testing::WideString(u"image/png") + testing::WideString(u"Bild") + picture;
}

using Maker = std::function<std::string(const TempDir&, const Bytes& png)>;
struct Source {
  const char* name;
  Maker make;
};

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
         const Bytes block = testing::FlacPictureData(3, "image/png", "Bild", png);
         const std::string wav = dir.Write("in.wav", test::MakeWav({}, true));
         const std::string out = dir.PathOf("song.ogg");
         const Bytes b64 = Base64(block);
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
         return dir.Write("song.wma",
                          testing::PlausibleWma({testing::ExtendedContentDescription(
                              {testing::StringDescriptor(u"WM/AlbumArtist", u"Ä Künstler"),
                               testing::StringDescriptor(u"WM/PartOfSet", u"2/3"),
                               testing::StringDescriptor(u"WM/Composer", u"Komponist Ö"),
                               {u"WM/Picture", 1, AsfPicture(png)}})}));
       }},
      {"song.wav",
       [](const TempDir& dir, const Bytes& png) {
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
  ASSERT_FALSE(png.empty());
  for (const Source& source : SourcesWithCover()) {
    const CarriedTags tags = ReadCarriedTags(source.make(dir, png));
    EXPECT_EQ(tags.albumArtist, kAlbumArtist) << source.name;
    EXPECT_EQ(tags.discNumber, kDisc) << source.name;
    EXPECT_EQ(tags.composer, kComposer) << source.name;
    ASSERT_TRUE(tags.cover) << source.name;
    EXPECT_EQ(tags.cover->data, png) << source.name;
    EXPECT_EQ(tags.cover->mimeType, "image/png") << source.name;
    EXPECT_EQ(tags.cover->pictureType, 3) << source.name;
  }
}

TEST(CarriedTagsReadTest, RealFilesGiveTheirCarriedTags) {
  const CarriedTags flac = ReadCarriedTags(RealFile("flac-vorbiscomment.flac"));
  ASSERT_TRUE(flac.cover);
  EXPECT_EQ(flac.cover->mimeType, "image/png");
  EXPECT_EQ(flac.cover->description, "A pixel.");
  EXPECT_EQ(flac.cover->data.size(), 150u);

  const CarriedTags mp3 = ReadCarriedTags(RealFile("mp3-id3v23-utf16-id3v11.mp3"));
  EXPECT_EQ(mp3.albumArtist, "aaᱬbb");
  EXPECT_EQ(mp3.discNumber, "03/04");
  EXPECT_EQ(mp3.composer, "ccᱬdd");
  ASSERT_TRUE(mp3.cover);
  EXPECT_EQ(mp3.cover->mimeType, "image/jpeg");
  EXPECT_EQ(mp3.cover->pictureType, 3);

  const CarriedTags ape = ReadCarriedTags(RealFile("ape-399-apev2.ape"));
  EXPECT_EQ(ape.discNumber, "4");
  EXPECT_EQ(ape.composer, "the composer");
  EXPECT_FALSE(ape.cover);

  EXPECT_TRUE(ReadCarriedTags(RealFile("mp3-notags.mp3")).empty());
  EXPECT_TRUE(ReadCarriedTags(RealFile("wav-s16-44k-listinfo.wav")).empty());
}

TEST(CarriedTagsReadTest, FrontCoverComesFirstElseTheFirstPicture) {
  const TempDir dir;
  const Bytes png = testing::PictureBytes(dir, "png");
  const Bytes jpg = testing::PictureBytes(dir, "jpg");
  const Bytes audio = test::ReadFile(RealFile("mp3-notags.mp3"));
  const std::string front = dir.Write(
      "front.mp3",
      CarriedId3v2({ApicFrame(0, "image/png", png), ApicFrame(3, "image/jpeg", jpg)}) + audio);
  ASSERT_TRUE(ReadCarriedTags(front).cover);
  EXPECT_EQ(ReadCarriedTags(front).cover->data, jpg);

  const std::string first = dir.Write(
      "first.mp3",
      CarriedId3v2({ApicFrame(4, "image/jpeg", jpg), ApicFrame(0, "image/png", png)}) + audio);
  const CarriedTags tags = ReadCarriedTags(first);
  ASSERT_TRUE(tags.cover);
  EXPECT_EQ(tags.cover->data, jpg);
  EXPECT_EQ(tags.cover->pictureType, 4);
  EXPECT_EQ(tags.cover->description, "Bild");
}

TEST(CarriedTagsReadTest, PicturesOver16MiBAreSkipped) {
  const TempDir dir;
  const Bytes png = testing::PictureBytes(dir, "png");
  const Bytes audio = test::ReadFile(RealFile("mp3-notags.mp3"));
  const std::size_t limit = 16 * 1024 * 1024;
  Bytes huge = png;
  huge.resize(limit + 1, 0);
  const CarriedTags over = ReadCarriedTags(dir.Write(
      "over.mp3",
      CarriedId3v2({ApicFrame(3, "image/png", huge), ApicFrame(0, "image/png", png)}) + audio));
  EXPECT_EQ(over.albumArtist, kAlbumArtist);
  ASSERT_TRUE(over.cover);
  EXPECT_EQ(over.cover->data, png);

  huge.resize(limit);
  const CarriedTags at =
      ReadCarriedTags(dir.Write("at.mp3", CarriedId3v2({ApicFrame(3, "image/png", huge)}) + audio));
  ASSERT_TRUE(at.cover);
  EXPECT_EQ(at.cover->data.size(), limit);
}

TEST(CarriedTagsReadTest, BrokenPictureStillGivesTheOtherTags) {
  const TempDir dir;
  const Bytes png = testing::PictureBytes(dir, "png");
  Bytes picture = testing::FlacPictureData(3, "image/png", "", png);
  picture[4] = 0x7F;  // a MIME type length far beyond the block
  const Bytes flac = testing::FlacFile(
      {testing::FlacBlock(6, picture, false),
       testing::FlacBlock(4,
                          testing::VorbisCommentData({"ALBUMARTIST=" + kAlbumArtist, "TITLE=Titel",
                                                      "COMPOSER=" + kComposer}),
                          true)});
  const std::string path = dir.Write("broken-picture.flac", flac);
  const CarriedTags tags = ReadCarriedTags(path);
  EXPECT_FALSE(tags.cover);
  EXPECT_EQ(tags.albumArtist, kAlbumArtist);
  EXPECT_EQ(tags.composer, kComposer);
  ASSERT_TRUE(ReadSourceTagCells(path));
  EXPECT_EQ((*ReadSourceTagCells(path))[1], "Titel");

  // An APIC frame cut short inside its MIME type.
  const CarriedTags mp3 = ReadCarriedTags(dir.Write(
      "broken-apic.mp3", CarriedId3v2({testing::Id3v2Frame(3, "APIC", Bytes{0} + B("ima"))}) +
                             test::ReadFile(RealFile("mp3-notags.mp3"))));
  EXPECT_FALSE(mp3.cover);
  EXPECT_EQ(mp3.albumArtist, kAlbumArtist);
}

}  // namespace
}  // namespace sonvia
