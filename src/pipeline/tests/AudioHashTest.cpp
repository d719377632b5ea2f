/*
 * Checks that the hash HashAudioPackets gives depends on the encoded sound and not on the tags
 * around it. The parameterised tests make a short tagged tone with ffmpeg in each format and hash
 * it. They then either rewrite its tags, in place with TagLib or through a stream copy, and expect
 * the same hash, or change the sound and expect another. The tag test edits one file step by step,
 * so its reference hash has to be taken before the first edit. A separate test covers paths that
 * hold no sound.
 */
#include "AudioHash.h"

#include <gtest/gtest.h>
#include <taglib/apetag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FfmpegTools.h"
#include "Files.h"
#include "TempDir.h"

namespace sonvia {
namespace {

using test::Ffmpeg;
using test::TempDir;
using test::Tone;

// The extension does double work: ffmpeg picks the container by it, and without its dot it names
// the test case.
struct Kind {
  const char* extension;
  std::vector<std::string> codec;  // ffmpeg output options
};

const Kind kKinds[] = {
    {".flac", {"-c:a", "flac"}},
    {".mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}},
    {".m4a", {"-c:a", "aac", "-b:a", "96k"}},
    {".ogg", {"-c:a", "libvorbis", "-q:a", "3"}},
};

// Makes and hashes the files of one format. Names given to Make must differ within a test, because
// name and extension alone form the path.
class AudioHashTest : public ::testing::TestWithParam<Kind> {
 protected:
  // A short tone of frequency in the kind's format, with a title tag.
  std::string Make(const std::string& name, int frequency) {
    const std::string path = dir_.File(name + GetParam().extension);
    std::vector<std::string> args = Tone(frequency, 44100, 1.5);
    args.insert(args.end(), GetParam().codec.begin(), GetParam().codec.end());
    // Placed after the input's arguments, these are output options and end up as tags of the new
    // file.
    args.insert(args.end(), {"-metadata", "title=Alt", "-metadata", "artist=Jemand"});
    EXPECT_TRUE(Ffmpeg(args, path)) << path;
    return path;
  }
  // A failed hash is recorded with its reason, but the test goes on with the returned string.
  static std::string Hash(const std::string& path) {
    const AudioHashResult result = HashAudioPackets(path);
    EXPECT_TRUE(result.ok()) << path << ": " << result.reason;
    return result.hash;
  }
  TempDir dir_;
};

// Every tag of the file rewritten in place with TagLib, grown far past its padding so that the
// sound moves within the file (and, in an MP4, its chunk offsets change).
void RetagInPlace(const std::string& path) {
  // The false skips reading the audio properties, as only the tags are needed.
  TagLib::FileRef ref(path.c_str(), false);
  ASSERT_FALSE(ref.isNull()) << path;
  // setProperties replaces the whole set, so the edit starts from the existing properties;
  // otherwise the artist would be dropped.
  TagLib::PropertyMap properties = ref.file()->properties();
  properties.replace("TITLE", TagLib::StringList("Neuer Titel"));
  properties.replace("ALBUM", TagLib::StringList("Ein Album"));
  properties.replace("COMMENT", TagLib::StringList(TagLib::String(std::string(70000, 'k'))));
  ref.file()->setProperties(properties);
  // An ASSERT here leaves only this function. The caller notices a failed save by the file's size,
  // which then has not grown.
  ASSERT_TRUE(ref.save()) << path;
}

// An MP3's ID3v2 tag grown by a 200 KB cover, and an ID3v1 and an APE tag added at its end.
void AddCoverAndTailTags(const std::string& path) {
  TagLib::MPEG::File file(path.c_str(), false);
  ASSERT_TRUE(file.isValid());
  // Allocated without a matching delete because addFrame hands the frame over to the tag, which
  // frees it.
  auto* picture = new TagLib::ID3v2::AttachedPictureFrame;
  picture->setMimeType("image/jpeg");
  picture->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
  picture->setPicture(TagLib::ByteVector(200000, '\x5a'));
  // The true creates the tag if the file has none, so the pointer can be used at once; the two
  // calls below rely on the same.
  file.ID3v2Tag(true)->addFrame(picture);
  file.ID3v1Tag(true)->setTitle("Hinten");
  file.APETag(true)->setTitle("Auch hinten");
  ASSERT_TRUE(file.save(TagLib::MPEG::File::AllTags));
}

TEST_P(AudioHashTest, TagEditsKeepTheHash) {
  const std::string source = Make("a", 440);
  const std::string before = Hash(source);
  // Fixes the form of the hash, so that equal but empty strings cannot pass the comparisons below.
  ASSERT_EQ(before.size(), 32u);

  const auto size = std::filesystem::file_size(source);
  RetagInPlace(source);
  // The comment alone brings 70000 bytes; the margin of 10000 allows for padding it uses up.
  // Without real growth the sound might not have moved, and the next check would prove little.
  ASSERT_GT(std::filesystem::file_size(source), size + 60000) << "the tag did not grow";
  EXPECT_EQ(Hash(source), before) << "retagged with TagLib";

  if (std::string(GetParam().extension) == ".mp3") {
    AddCoverAndTailTags(source);
    EXPECT_EQ(Hash(source), before) << "cover, ID3v1 and APE tag";
  }

  const std::string copy = dir_.File(std::string("copy") + GetParam().extension);
  // The stream copy leaves the packets as they are while the container is written anew. Mapping
  // only the audio drops the cover added to the MP3, and -map_metadata -1 drops the old tags.
  ASSERT_TRUE(Ffmpeg({"-i", source, "-map", "0:a", "-c", "copy", "-map_metadata", "-1", "-metadata",
                      "title=Anders", "-metadata", "genre=Jazz"},
                     copy));
  EXPECT_EQ(Hash(copy), before) << "tags rewritten by ffmpeg -c copy";
}

TEST_P(AudioHashTest, OtherSoundGivesAnotherHash) {
  const std::string first = Make("a", 440);
  const std::string other = Make("b", 660);
  EXPECT_NE(Hash(first), Hash(other));

  // The same sound encoded again with other options.
  const std::string again = dir_.File(std::string("again") + GetParam().extension);
  // The codec options are those of Make; what differs is the sample rate, 22050 instead of 44100.
  std::vector<std::string> args = Tone(440, 22050, 1.5);
  args.insert(args.end(), GetParam().codec.begin(), GetParam().codec.end());
  ASSERT_TRUE(Ffmpeg(args, again));
  EXPECT_NE(Hash(first), Hash(again));

  // The same packets, but not all of them.
  const std::string cut = dir_.File(std::string("cut") + GetParam().extension);
  // Keeps about 1 of the 1.5 seconds. With -c copy the cut falls between packets, so those that
  // remain are unchanged and only their number differs.
  ASSERT_TRUE(Ffmpeg({"-i", first, "-t", "1", "-c", "copy"}, cut));
  EXPECT_NE(Hash(first), Hash(cut));
}

// Adding 1 skips the dot, which gtest does not allow in a name: ".mp3" becomes "mp3".
INSTANTIATE_TEST_SUITE_P(Formats, AudioHashTest, ::testing::ValuesIn(kKinds),
                         [](const auto& kind) { return std::string(kind.param.extension + 1); });

TEST(AudioHashFailures, NoSoundNoHash) {
  TempDir dir;
  const std::string text = dir.File("notes.mp3");
  ASSERT_TRUE(test::WriteFile(text, std::string("just some text, no sound at all\n")));
  // A missing file, a folder, and a readable file whose extension promises sound it does not hold.
  const char* const paths[] = {"/nonexistent/a.flac", "/tmp", text.c_str()};
  for (const char* path : paths) {
    const AudioHashResult result = HashAudioPackets(path);
    EXPECT_FALSE(result.ok()) << path;
    EXPECT_FALSE(result.reason.empty()) << path;
  }
}

}  // namespace
}  // namespace sonvia
