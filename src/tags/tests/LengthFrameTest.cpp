/*
 * Checks that SetLengthFrame writes a length in milliseconds into the TLEN frame of MPEG audio
 * files and disturbs nothing else. The files come from the real encoders. A test takes a file's
 * bytes or decoded samples first, makes the change, and compares them with what is on disk
 * afterwards. Failures are brought about in child processes, so that the reduced rights and limits
 * do not stay with the test program.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "CarriedTags.h"
#include "ChildProcess.h"
#include "FfmpegTools.h"
#include "Files.h"
#include "MadeFiles.h"
#include "TagBuilders.h"

namespace sonvia {
namespace {

using testing::Bytes;
using testing::RealFile;
using testing::TempDir;
using testing::operator+;

// A file replaced by a new one gets another inode number, so an equal number before and after
// shows that it was not replaced.
ino_t Inode(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_ino;
}

// Everything but the ID3v2 tag's frame area.
Bytes Outside(const Bytes& file, const std::string& frame) {
  const auto it = std::search(file.begin(), file.end(), frame.begin(), frame.end());
  if (it == file.end()) {
    // Two empty results would compare as equal, so a missing frame has to be reported here.
    ADD_FAILURE() << "no frame " << frame;
    return {};
  }
  Bytes rest(file.begin(), it);
  rest.insert(rest.end(), it + static_cast<std::ptrdiff_t>(frame.size()), file.end());
  return rest;
}

TEST(LengthFrameTest, LamesUnknownLengthBecomesTheTrueLength) {
  const TempDir dir;
  const std::string mp3 = testing::EncoderOutput(dir, "lame.mp3");
  // ASSERT, because the test has a point only when lame, fed from a stream, wrote 2^32 - 1 as the
  // length it did not know.
  ASSERT_EQ(testing::ProbeTags(mp3)["tlen"], "4294967295");
  const Bytes before = test::ReadFile(mp3);
  const std::string pcm = test::FfmpegPcm(mp3, "s16le");
  const double seconds = test::DecodedSeconds(mp3);
  ASSERT_GT(seconds, 0.9);
  // Adding 0.5 before the cut rounds to the nearest millisecond: 1.0448 seconds give 1045.
  const auto milliseconds = static_cast<std::int64_t>(seconds * 1000 + 0.5);

  ASSERT_TRUE(SetLengthFrame(mp3, milliseconds));
  EXPECT_EQ(testing::ProbeTags(mp3)["tlen"], std::to_string(milliseconds));
  const Bytes after = test::ReadFile(mp3);
  EXPECT_EQ(after[3], 3) << "still ID3v2.3";
  // The frame keeps its place (lame's last) and the tag its size, the six bytes it lost
  // becoming padding; nothing else changes.
  const std::string oldFrame = std::string("TLEN\0\0\0\x0b\0\0\0", 11) + "4294967295";
  // The eleven bytes are identifier, size, flags and encoding byte; the explicit length is needed
  // because of the zeros among them. Size 5 is the encoding byte and four digits, so the expected
  // length must lie between 1000 and 9999. The old size 11 stood for ten digits.
  const std::string newFrame =
      std::string("TLEN\0\0\0\x05\0\0\0", 11) + std::to_string(milliseconds);
  EXPECT_EQ(after.size(), before.size());
  EXPECT_EQ(Outside(after, newFrame + std::string(6, '\0')), Outside(before, oldFrame));
  EXPECT_EQ(test::FfmpegPcm(mp3, "s16le"), pcm);

  // Already right: nothing is rewritten.
  const ino_t inode = Inode(mp3);
  EXPECT_TRUE(SetLengthFrame(mp3, milliseconds));
  EXPECT_EQ(Inode(mp3), inode);
}

TEST(LengthFrameTest, AnMp2TagWithoutLengthGetsOne) {
  const TempDir dir;
  const std::string mp2 = testing::EncoderOutput(dir, "sonvia.mp2");
  const std::string pcm = test::FfmpegPcm(mp2, "s16le");
  ASSERT_TRUE(SetLengthFrame(mp2, 1000));
  EXPECT_EQ(testing::ProbeTags(mp2)["tlen"], "1000");
  EXPECT_EQ(testing::ProbeTags(mp2)["title"], testing::SixTexts().title);
  EXPECT_EQ(test::FfmpegPcm(mp2, "s16le"), pcm);
}

TEST(LengthFrameTest, FileWithoutId3v2IsLeftAsItWas) {
  const TempDir dir;
  const std::string mp3 = dir.Write("notags.mp3", test::ReadFile(RealFile("mp3-notags.mp3")));
  const Bytes before = test::ReadFile(mp3);
  EXPECT_TRUE(SetLengthFrame(mp3, 1234));
  EXPECT_EQ(test::ReadFile(mp3), before);
}

TEST(LengthFrameTest, RefusedAndFailedChangesLeaveTheFileAsItWas) {
  const TempDir dir;
  const std::string mp3 = testing::EncoderOutput(dir, "lame.mp3");
  const Bytes before = test::ReadFile(mp3);
  EXPECT_FALSE(SetLengthFrame(mp3, -1));
  // The content is the same MP3; the name's extension alone leads to the refusal.
  EXPECT_FALSE(SetLengthFrame(dir.Write("lame.ogg", before), 1000));
  EXPECT_FALSE(SetLengthFrame(dir.PathOf("missing.mp3"), 1000));
  // An ID3v2.2 tag is not changed.
  const std::string v22 = dir.Write(
      "v22.mp3", testing::Id3v2Tag(2, {testing::TextFrame(2, "TLE", "4294967295")}) + before);
  EXPECT_FALSE(SetLengthFrame(v22, 1000));

  // Without write permission on the directory no file can be created or renamed in it. Root is not
  // held back by that, hence DropRoot in the child. The permission is given back before the next
  // case.
  ASSERT_EQ(::chmod(dir.PathOf("").c_str(), 0555), 0);
  // Comparing with false also catches a child that crashed: std::nullopt is not equal to false.
  EXPECT_EQ(testing::RunInChild(testing::DropRoot, [&] { return SetLengthFrame(mp3, 1000); }),
            false);
  ASSERT_EQ(::chmod(dir.PathOf("").c_str(), 0755), 0);
  // Half the file's size is too little for a complete new copy, so writing one fails midway.
  EXPECT_EQ(
      testing::RunInChild([&] { testing::LimitFileSize(static_cast<long>(before.size()) / 2); },
                          [&] { return SetLengthFrame(mp3, 1000); }),
      false);
  EXPECT_EQ(test::ReadFile(mp3), before);
}

}  // namespace
}  // namespace sonvia
