/*
 * Checks that WriteCarriedTags adds the carried texts and cover to a finished output without
 * disturbing what is already there. The tests make an encoder output, note its state, write the
 * tags and read the file back, partly through ReadCarriedTags and partly through FFmpeg, so that
 * an error shared by reader and writer would show. Look gathers the state before the write; the
 * ID3v2 helpers split a file into tag, frames and remainder for exact comparisons. The failure
 * test runs the write in a child process, whose limits and rights do not touch the test itself.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "CarriedTags.h"
#include "ChildProcess.h"
#include "FfmpegTools.h"
#include "Files.h"
#include "MadeFiles.h"
#include "SourceTagCells.h"

namespace sonvia {
namespace {

using testing::Bytes;
using testing::TempDir;

// The values go by position: cover, album artist, disc number, composer. The tests below leave one
// out with nullopt or an empty string.
CarriedTags Carried(const Bytes& jpg) {
  return {CoverPicture{"image/jpeg", "Vorderseite", 3, jpg}, "Ä Künstler", "2/3", "Komponist Ö"};
}

// The output's ID3v2 tag size (header included), 0 when it starts with none.
std::size_t Id3v2Size(const Bytes& file) {
  if (file.size() < 10 || file[0] != 'I' || file[1] != 'D' || file[2] != '3') return 0;
  // The tag size has 7 bits in each byte: 00 00 02 01 means 2 * 128 + 1 = 257, and with the 10
  // header bytes the result is 267.
  return 10 + ((file[6] << 21) | (file[7] << 14) | (file[8] << 7) | file[9]);
}

// The tag's declared size must not reach beyond the file, or the start would lie behind the end. A
// file without a tag comes back whole.
Bytes AfterId3v2(const Bytes& file) {
  return Bytes(file.begin() + static_cast<std::ptrdiff_t>(Id3v2Size(file)), file.end());
}

// The ID3v2.3 frames of a file as they stand in it (identifier, flags and data), in order.
std::vector<std::string> Id3v2Frames(const Bytes& file) {
  std::vector<std::string> frames;
  const std::size_t end = std::min(Id3v2Size(file), file.size());
  // The padding behind the last frame consists of zero bytes, which are no capital letters, so the
  // loop ends there as well as at the end of the tag.
  for (std::size_t pos = 10; pos + 10 <= end && file[pos] >= 'A' && file[pos] <= 'Z';) {
    // Unlike the tag size, an ID3v2.3 frame size uses all 8 bits of each byte.
    const std::size_t size =
        (file[pos + 4] << 24) | (file[pos + 5] << 16) | (file[pos + 6] << 8) | file[pos + 7];
    // The loop condition ensures pos + 10 <= end, so this subtraction cannot wrap around. A frame
    // that claims more than the tag holds ends the list.
    if (size > end - pos - 10) break;
    std::string frame(file.begin() + static_cast<std::ptrdiff_t>(pos),
                      file.begin() + static_cast<std::ptrdiff_t>(pos + 10 + size));
    frame.erase(4, 4);  // the size, which says nothing of its own
    frames.push_back(frame);
    pos += 10 + size;
  }
  return frames;
}

std::vector<std::string> FolderEntries(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.PathOf("")))
    names.push_back(entry.path().filename().string());
  // A directory iterator gives no fixed order, so two listings can only be compared once sorted.
  std::sort(names.begin(), names.end());
  return names;
}

// Three views of an output before the write: the six cells as the program reads them, the tags as
// FFmpeg reports them, and the decoded samples.
struct Before {
  std::optional<std::array<std::string, 6>> cells;
  std::map<std::string, std::string> probed;
  std::string pcm;
};

Before Look(const std::string& path) {
  return {ReadSourceTagCells(path), testing::ProbeTags(path), test::FfmpegPcm(path, "s16le")};
}

TEST(CarriedTagsWriteTest, EveryOutputKindCarriesTheTagsAndKeepsTheEncodersTagsAndAudio) {
  const TempDir dir;
  const Bytes jpg = testing::PictureBytes(dir, "jpg");
  ASSERT_FALSE(jpg.empty());
  const CarriedTags carried = Carried(jpg);
  for (const char* name :
       {"out.mp3", "out.mp2", "out.ogg", "out.mp4", "out.m4a", "out.m4b", "out.wma"}) {
    const std::string path = testing::EncoderOutput(dir, name);
    const Before before = Look(path);
    // Two failed decodings would also be equal, so the comparison of the samples needs this check
    // first.
    ASSERT_FALSE(before.pcm.empty()) << name;
    ASSERT_TRUE(WriteCarriedTags(path, carried)) << name;

    const CarriedTags back = ReadCarriedTags(path);
    EXPECT_EQ(back.albumArtist, carried.albumArtist) << name;
    EXPECT_EQ(back.discNumber, carried.discNumber) << name;
    EXPECT_EQ(back.composer, carried.composer) << name;
    ASSERT_TRUE(back.cover) << name;
    EXPECT_EQ(back.cover->data, jpg) << name;
    EXPECT_EQ(back.cover->mimeType, "image/jpeg") << name;
    EXPECT_EQ(back.cover->pictureType, 3) << name;
    // MP4 covers have no description.
    const std::string ext = std::filesystem::path(name).extension().string();
    const bool mp4 = ext == ".mp4" || ext == ".m4a" || ext == ".m4b";
    EXPECT_EQ(back.cover->description, mp4 ? "" : "Vorderseite") << name;

    // The cover is fetched by a second route, so it must also be found by other software.
    EXPECT_EQ(testing::AttachedPicture(path), jpg) << name;
    std::map<std::string, std::string> probed = testing::ProbeTags(path);
    EXPECT_EQ(probed["album_artist"], carried.albumArtist) << name;
    EXPECT_EQ(probed["disc"], carried.discNumber) << name;
    EXPECT_EQ(probed["composer"], carried.composer) << name;
    // Tags from before the write have to keep their values. A key that is gone reads as an empty
    // string here and fails unless it was empty before.
    for (const auto& [key, value] : before.probed)
      EXPECT_EQ(probed[key], value) << name << " " << key;
    EXPECT_EQ(ReadSourceTagCells(path), before.cells) << name;
    // Equal samples show that the audio still decodes to the same sound, even where the container
    // around it was rebuilt.
    EXPECT_EQ(test::FfmpegPcm(path, "s16le"), before.pcm) << name;
  }
}

// The in-process writers' outputs as FFmpeg's muxers leave them, with the six cells as their
// Vorbis comments: FLAC gets a PICTURE block, Ogg Opus a METADATA_BLOCK_PICTURE comment.
TEST(CarriedTagsWriteTest, FlacAndOpusOutputsCarryTheTagsAndKeepTheirCommentsAndAudio) {
  const TempDir dir;
  const Bytes jpg = testing::PictureBytes(dir, "jpg");
  const CarriedTags carried = Carried(jpg);
  const testing::SixTexts texts;
  for (const auto& [name, codec] :
       {std::pair{"made.flac", "flac"}, std::pair{"made.opus", "libopus"}}) {
    // The codec is named outright, and the six texts become comments that must survive the write.
    std::vector<std::string> options = {"-c:a", codec};
    for (const std::string& o : testing::FfmpegMetadata(texts))
      options.push_back(o);
    const std::string path = testing::MakeWithFfmpeg(dir, name, options);
    const Before before = Look(path);
    ASSERT_FALSE(before.pcm.empty()) << name;
    ASSERT_TRUE(WriteCarriedTags(path, carried)) << name;
    const CarriedTags back = ReadCarriedTags(path);
    EXPECT_EQ(back.albumArtist, carried.albumArtist) << name;
    EXPECT_EQ(back.discNumber, carried.discNumber) << name;
    EXPECT_EQ(back.composer, carried.composer) << name;
    ASSERT_TRUE(back.cover) << name;
    EXPECT_EQ(back.cover->data, jpg) << name;
    EXPECT_EQ(back.cover->description, "Vorderseite") << name;
    std::map<std::string, std::string> probed = testing::ProbeTags(path);
    EXPECT_EQ(probed["album_artist"], carried.albumArtist) << name;
    EXPECT_EQ(probed["composer"], carried.composer) << name;
    for (const auto& [key, value] : before.probed)
      EXPECT_EQ(probed[key], value) << name << " " << key;
    EXPECT_EQ(test::FfmpegPcm(path, "s16le"), before.pcm) << name;
  }
  EXPECT_EQ(testing::AttachedPicture(dir.PathOf("made.flac")), jpg);
}

TEST(CarriedTagsWriteTest, Id3v2OutputsKeepTheirVersionFramesAndEverythingBehindTheTag) {
  const TempDir dir;
  const CarriedTags carried = Carried(testing::PictureBytes(dir, "jpg"));
  // TagLib's own saving would cut this year to "ca. " and move TYER and TCON.
  const testing::SixTexts texts{.genre = "(17)Rock", .year = "ca. 1990"};
  for (const char* name : {"lame.mp3", "sonvia.mp2"}) {
    const std::string path = testing::EncoderOutput(dir, name, texts);
    const Bytes before = test::ReadFile(path);
    const std::vector<std::string> framesBefore = Id3v2Frames(before);
    ASSERT_GT(Id3v2Size(before), 0u) << name;
    ASSERT_TRUE(WriteCarriedTags(path, carried)) << name;
    const Bytes after = test::ReadFile(path);
    // Byte 3 of the header is the major version of the tag.
    EXPECT_EQ(after[3], 3) << name << ": still ID3v2.3";
    // The Xing/LAME frame, the audio and the ID3v1 tag stay byte for byte.
    EXPECT_EQ(AfterId3v2(after), AfterId3v2(before)) << name;
    const std::vector<std::string> framesAfter = Id3v2Frames(after);
    // Old frames have to be found unchanged, flags included, but may stand at another place.
    for (const std::string& frame : framesBefore) {
      EXPECT_NE(std::find(framesAfter.begin(), framesAfter.end(), frame), framesAfter.end())
          << name << ": frame " << frame.substr(0, 4) << " changed";
    }
    // The four new frames are the picture, the album artist, the disc number and the composer.
    EXPECT_EQ(framesAfter.size(), framesBefore.size() + 4) << name;
  }
}

TEST(CarriedTagsWriteTest, OnlyTheGivenTextsAreWrittenAndLaterOnesReplaceThem) {
  const TempDir dir;
  for (const char* name : {"partial.mp3", "partial.ogg", "partial.m4a", "partial.wma"}) {
    const std::string path = testing::EncoderOutput(dir, name);
    // An empty text or a missing cover means "do not write", not "remove". The second write has to
    // replace the first composer instead of adding another.
    ASSERT_TRUE(WriteCarriedTags(path, {std::nullopt, "", "", "Erster"})) << name;
    ASSERT_TRUE(WriteCarriedTags(path, {std::nullopt, "", "", "Zweiter"})) << name;
    const CarriedTags back = ReadCarriedTags(path);
    EXPECT_EQ(back.composer, "Zweiter") << name;
    EXPECT_EQ(testing::ProbeTags(path)["composer"], "Zweiter") << name;
    EXPECT_TRUE(back.albumArtist.empty()) << name;
    EXPECT_TRUE(back.discNumber.empty()) << name;
    EXPECT_FALSE(back.cover) << name;
  }
  // The second ID3v2 change fits into the padding the first one left: the size stays.
  const std::string mp3 = dir.PathOf("partial.mp3");
  const auto size = std::filesystem::file_size(mp3);
  // Two new frames are added, and the composer is left empty so that "Zweiter" has to survive.
  ASSERT_TRUE(WriteCarriedTags(mp3, {std::nullopt, "Ä", "1", ""}));
  EXPECT_EQ(std::filesystem::file_size(mp3), size);
  EXPECT_EQ(ReadCarriedTags(mp3).albumArtist, "Ä");
  EXPECT_EQ(ReadCarriedTags(mp3).composer, "Zweiter");
}

TEST(CarriedTagsWriteTest, WavAacAndNothingToCarryLeaveTheOutputAsItWas) {
  const TempDir dir;
  const CarriedTags carried = Carried(testing::PictureBytes(dir, "jpg"));
  // Success is reported for these kinds although nothing is written, so a caller need not treat
  // them apart.
  for (const std::string& path :
       {testing::EncoderOutput(dir, "out.wav"), testing::EncoderOutput(dir, "out.aac")}) {
    const Bytes before = test::ReadFile(path);
    EXPECT_TRUE(WriteCarriedTags(path, carried)) << path;
    EXPECT_EQ(test::ReadFile(path), before) << path;
  }
  const std::string mp3 = testing::EncoderOutput(dir, "out.mp3");
  const Bytes before = test::ReadFile(mp3);
  EXPECT_TRUE(WriteCarriedTags(mp3, {}));
  EXPECT_EQ(test::ReadFile(mp3), before);
  // A missing file is a failure, and so are MP3 bytes under a name that ends in .flac.
  EXPECT_FALSE(WriteCarriedTags(dir.PathOf("missing.mp3"), carried));
  EXPECT_FALSE(WriteCarriedTags(dir.Write("out.flac", before), carried));
}

TEST(CarriedTagsWriteTest, FailedWriteLeavesTheOutputByteForByte) {
  // The picture is far larger than the 100 bytes of room left in the first case below.
  const CarriedTags carried = Carried(testing::Fill(200000, 0xD8));
  for (const char* name : {"out.mp3", "out.ogg", "out.m4a", "out.wma"}) {
    // A new folder for each kind, so that the listing holds this output alone and a leftover copy
    // stands out.
    const TempDir dir;
    const std::string path = testing::EncoderOutput(dir, name);
    const Bytes before = test::ReadFile(path);
    const std::vector<std::string> entries = FolderEntries(dir);
    const auto size = static_cast<long>(before.size());
    // Runs in the child: the parent sees its effect on the files, but no change to memory.
    const auto write = [&] { return WriteCarriedTags(path, carried); };

    // The copy fits but cannot take the picture; the copy itself does not fit.
    EXPECT_EQ(testing::RunInChild([&] { testing::LimitFileSize(size + 100); }, write), false)
        << name;
    EXPECT_EQ(testing::RunInChild([&] { testing::LimitFileSize(size / 2); }, write), false) << name;
    // No copy can be made in a read-only folder.
    ASSERT_EQ(::chmod(dir.PathOf("").c_str(), 0555), 0);
    // Root may write despite the folder's mode, so the child gives up root first.
    EXPECT_EQ(testing::RunInChild(testing::DropRoot, write), false) << name;
    // Without write permission on the folder an ordinary user could not delete its entries.
    ASSERT_EQ(::chmod(dir.PathOf("").c_str(), 0755), 0);

    EXPECT_EQ(test::ReadFile(path), before) << name;
    EXPECT_EQ(FolderEntries(dir), entries) << name << ": a copy was left behind";
  }
}

TEST(CarriedTagsWriteTest, ReplacedOutputKeepsItsPermissions) {
  const TempDir dir;
  const std::string path = testing::EncoderOutput(dir, "mode.ogg");
  // 0640 differs from the 0600 of a file made by mkstemp and from the common default 0644, so a
  // replacement with either mode is noticed.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(WriteCarriedTags(path, {std::nullopt, "Ä", "", ""}));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask removes the file type and keeps the permission bits with setuid, setgid and sticky.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

}  // namespace
}  // namespace sonvia
