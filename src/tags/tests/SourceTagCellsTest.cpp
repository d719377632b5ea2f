/*
 * Checks how the tags of an audio file become six text cells: artist, title, album, genre, year
 * and track. The sources are real samples copied under a chosen name, files encoded on the spot,
 * and files put together from bytes; they are passed by path to ReadSourceTagCells and the whole
 * array is compared. The file name matters as much as the content, because the extension decides
 * whether a file is read. Two results must be kept apart: std::nullopt means that there are no
 * cells to fill in, while kEmpty is a real answer for a file without tags.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "Files.h"
#include "MadeFiles.h"
#include "SourceTagCells.h"
#include "TagBlocks.h"
#include "TagBuilders.h"
#include "TagFilling.h"

namespace sonvia {
namespace {

using namespace std::string_literals;
using testing::B;
using testing::Bytes;
using testing::RealFile;
using testing::TempDir;
using testing::operator+;
using Cells = std::array<std::string, 6>;

// The made files carry longer values than these: the track "3/12" must become "3", and the date
// "2004-05-01" of the APE tag must become "2004".
const Cells kMade = {"Motörhead", "Grüße aus Köln", "Äpfel & Birnen", "Rock", "2004", "3"};
// The track cell of an untagged file is "0", not an empty text.
const Cells kEmpty = {"", "", "", "", "", "0"};

// A copy of a sample file under another name.
std::string CopyAs(const TempDir& dir, const std::string& sample, const std::string& name) {
  // The content stays the same and only the name changes, which lets a sample ending in .m4a or
  // .aif be tested as .mp4 or .aiff.
  return dir.Write(name, test::ReadFile(RealFile(sample)));
}

// The ID3v2.3 tag (ISO-8859-1 frames) of the made files, for containers ffmpeg tags no other way.
Bytes LatinId3v2() {
  // The genre is given as the number "(17)", which has to come out as "Rock". The title literal is
  // split after \xDF because a hex escape takes in all hex digits that follow, and the "e" of
  // "Grüße" is one.
  return testing::Id3v2Tag(
      3, {testing::TextFrame(3, "TPE1", "Mot\xF6rhead"),
          testing::TextFrame(3, "TIT2",
                             "Gr\xFC\xDF"
                             "e aus K\xF6ln"),
          testing::TextFrame(3, "TALB", "\xC4pfel & Birnen"), testing::TextFrame(3, "TCON", "(17)"),
          testing::TextFrame(3, "TYER", "2004"), testing::TextFrame(3, "TRCK", "3/12")});
}

// The same values as in kMade, here as UTF-8 and with a full date and a "3/12" track, so the APE
// path has to shorten both.
Bytes MadeApeTag() {
  return testing::ApeTag({{"Artist", B("Motörhead")},
                          {"Title", B("Grüße aus Köln")},
                          {"Album", B("Äpfel & Birnen")},
                          {"Genre", B("Rock")},
                          {"Year", B("2004-05-01")},
                          {"Track", B("3/12")}});
}

// A file name for the failure message and a function that creates the file in the given directory
// and returns its path. The function runs only when the test loop reaches its row.
struct MadeSource {
  const char* name;
  std::function<std::string(const TempDir&)> make;
};

TEST(SourceTagCellsTest, MadeSourceOfEveryOtherTypeGivesItsCells) {
  const TempDir dir;
  const auto ffmpeg = [](const char* name, std::vector<std::string> options) {
    // The inner lambda copies name and options, since it is called from the loop long after this
    // outer call has returned. The options go behind the metadata arguments.
    return [name, options](const TempDir& d) {
      std::vector<std::string> all = testing::FfmpegMetadata();
      all.insert(all.end(), options.begin(), options.end());
      return testing::MakeWithFfmpeg(d, name, all);
    };
  };
  const std::vector<MadeSource> sources = {
      {"song.flac", ffmpeg("song.flac", {})},
      {"song.wav", ffmpeg("song.wav", {})},
      {"song.aiff", ffmpeg("song.aiff", {"-write_id3v2", "1"})},
      {"song.mp4", ffmpeg("song.mp4", {"-c:a", "aac"})},
      {"song.aac", ffmpeg("song.aac", {"-c:a", "aac", "-write_id3v2", "1"})},
      {"song.mp2", [](const TempDir& d) { return testing::EncoderOutput(d, "song.mp2"); }},
      {"song.mp1",
       [](const TempDir& d) {
         // An ID3v2 tag belongs in front of the audio, so the sample is appended to it.
         return d.Write("song.mp1", LatinId3v2() + test::ReadFile(RealFile("mp1-mpeg1-44k.mp1")));
       }},
      {"song.mpc",
       [](const TempDir& d) {
         // An APE tag stands at the end of the file, so here the order is audio first, then tag.
         return d.Write("song.mpc",
                        test::ReadFile(RealFile("mpc-sv7-click-notags.mpc")) + MadeApeTag());
       }},
      {"song.ape",
       [](const TempDir& d) {
         return d.Write("song.ape", test::ReadFile(RealFile("ape-399-notags.ape")) + MadeApeTag());
       }},
  };
  for (const MadeSource& source : sources) {
    EXPECT_EQ(ReadSourceTagCells(source.make(dir)), kMade) << source.name;
  }
}

// The sample is the file in the test data; the name is what its copy is called, and its extension
// selects the format under test.
struct RealCase {
  const char* sample;
  const char* name;
  Cells cells;
};

TEST(SourceTagCellsTest, RealFilesGiveTheirCells) {
  const std::vector<RealCase> cases = {
      {"flac-vorbiscomment.flac",
       "a.flac",
       {"piman", "Silence", "Quod Libet Test Data", "Silence", "2004", "2"}},
      {"aiff-s8-stereo.aiff",
       "a.aiff",
       {"Serhiy Storchaka", "Pluck", "Python Test Suite", "", "2013", "0"}},
      {"aiff-s16-id3chunk.aif", "a.aiff", {"", "AIFF title", "", "", "", "0"}},
      {"m4a-aac-ilst.m4a", "a.mp4", {"Test Artist", "", "", "", "", "0"}},
      // The ID3v2 tag ("Foo artist") wins over the ID3v1 tag ("Bar artist") behind the audio.
      {"aac-adts-id3v24-id3v1.aac", "a.aac", {"Foo artist", "", "", "", "", "0"}},
      {"mpc-sv7-apev2.mpc", "a.mpc", {"the artist", "full", "the album", "the genre", "2001", "2"}},
      {"ape-399-apev2.ape", "a.ape", {"the artist", "full", "the album", "the genre", "2001", "2"}},
      // INFO texts padded with NULs.
      {"wav-s16-44k-listinfo.wav",
       "a.wav",
       {"B.O.S.E.", "Mission Bass", "808 Bass Express", "Hip-Hop/Rap", "1996", "3"}},
      {"mp1-mpeg1-44k.mp1", "a.mp1", kEmpty},
      {"mp2-mpeg2-lsf-22k.mp2", "a.mp2", kEmpty},
      {"ape-399-notags.ape", "a.ape", kEmpty},
  };
  for (const RealCase& c : cases) {
    // Every case gets its own directory because names repeat: "a.aiff" and "a.ape" are each used
    // by two rows.
    const TempDir dir;
    EXPECT_EQ(ReadSourceTagCells(CopyAs(dir, c.sample, c.name)), c.cells) << c.sample;
  }
}

TEST(SourceTagCellsTest, Mp3WmaAndOggAreReadExactlyAsReadTagCellsReadsThem) {
  // RealFile gives the path of a file, so the directory is found as the parent of a known sample.
  // Any .mp3, .wma or .ogg sample added there later is compared without a change here.
  for (const auto& entry : std::filesystem::directory_iterator(
           std::filesystem::path(RealFile("mp3-notags.mp3")).parent_path())) {
    const std::string path = entry.path().string();
    const std::string ext = entry.path().extension().string();
    if (ext != ".mp3" && ext != ".wma" && ext != ".ogg") continue;
    // No expected texts are listed: the two functions only have to agree, whatever the file holds,
    // damaged samples included.
    EXPECT_EQ(ReadSourceTagCells(path), ReadTagCells(path)) << path;
  }
  const TempDir dir;
  for (const char* name : {"made.mp3", "made.ogg", "made.wma"}) {
    const std::string path = testing::EncoderOutput(dir, name);
    EXPECT_EQ(ReadSourceTagCells(path), ReadTagCells(path)) << name;
  }
  // Unreadable WMA and Ogg files keep their cells, as ReadTagCells says.
  EXPECT_EQ(ReadSourceTagCells(dir.PathOf("missing.ogg")), std::nullopt);
  EXPECT_EQ(ReadSourceTagCells(dir.PathOf("missing.wma")), std::nullopt);
  // A missing MP3 differs from a missing WMA or Ogg file: it gives empty cells instead of
  // std::nullopt.
  EXPECT_EQ(ReadSourceTagCells(dir.PathOf("missing.mp3")), kEmpty);
}

TEST(SourceTagCellsTest, TextsFollowTheCellRules) {
  const TempDir dir;
  // Each comment tests one rule. The text ends at the first NUL ("One"), and spaces, tabs and line
  // ends are trimmed ("Spaced"). The date keeps its year (1999), "07/12" becomes "7", and the
  // first of two ALBUM entries wins ("A"). The s suffix is needed, since without it the literal
  // itself would end at the NUL.
  const Bytes flac = testing::FlacFile(
      {testing::FlacBlock(4,
                          testing::VorbisCommentData({"TITLE=One\0Two"s, "ARTIST= \t Spaced \r\n",
                                                      "DATE= 1999-12-31 ", "TRACKNUMBER= 07/12",
                                                      "GENRE=Caf\xC3\xA9 ", "ALBUM=A", "ALBUM=B"}),
                          true)});
  EXPECT_EQ(ReadSourceTagCells(dir.Write("rules.flac", flac)),
            (Cells{"Spaced", "One", "A", "Café", "1999", "7"}));

  // The number in front of the slash counts. Text that is no number, a negative number and an
  // empty value all give "0", while 65536 shows that the track is not cut to 16 bits.
  for (const auto& [track, cell] : std::vector<std::pair<std::string, std::string>>{
           {"12", "12"}, {"3/12", "3"}, {"x", "0"}, {"-4", "0"}, {"", "0"}, {"65536", "65536"}}) {
    const Bytes file = testing::FlacFile(
        {testing::FlacBlock(4, testing::VorbisCommentData({"TRACKNUMBER=" + track}), true)});
    EXPECT_EQ((*ReadSourceTagCells(dir.Write("track.flac", file)))[5], cell) << track;
  }
}

TEST(SourceTagCellsTest, FfmpegReadsWhatTaglibFindsNoTagIn) {
  // QuickTime-style metadata (udta strings, no iTunes ilst): TagLib reads the container but no
  // tag, FFmpeg reads the texts.
  const TempDir dir;
  std::vector<std::string> options = testing::FfmpegMetadata();
  // "-f mov" forces the QuickTime container although the name ends in .mp4, and the .mp4 name is
  // what gets the file read.
  options.insert(options.end(), {"-c:a", "aac", "-f", "mov"});
  const std::string mov = testing::MakeWithFfmpeg(dir, "quicktime.mp4", options);
  const auto cells = ReadSourceTagCells(mov);
  // The cells are dereferenced below, so the test must stop here if there are none.
  ASSERT_TRUE(cells);
  EXPECT_EQ((*cells)[0], "Motörhead");
  EXPECT_EQ((*cells)[1], "Grüße aus Köln");
  EXPECT_EQ((*cells)[4], "2004");
}

TEST(SourceTagCellsTest, OtherNamesGiveNoCells) {
  const TempDir dir;
  // The bytes are a valid FLAC file throughout, so a std::nullopt below can come only from the
  // name. Among the refused names are one without a dot and one with a space behind the extension.
  const Bytes flac = test::ReadFile(RealFile("flac-vorbiscomment.flac"));
  for (const char* name : {"a.txt", "a.aifc", "flac", "a.flac.bak", "a.FLAC "}) {
    EXPECT_EQ(ReadSourceTagCells(dir.Write(name, flac)), std::nullopt) << name;
  }
  // Upper case in the extension makes no difference.
  EXPECT_EQ(ReadSourceTagCells(dir.Write("UPPER.FLAC", flac)),
            (Cells{"piman", "Silence", "Quod Libet Test Data", "Silence", "2004", "2"}));
  // ".m4a" and ".m4b" are read like ".mp4".
  const Bytes m4a = test::ReadFile(RealFile("m4a-aac-ilst.m4a"));
  for (const char* name : {"a.m4a", "a.M4B"}) {
    EXPECT_EQ(ReadSourceTagCells(dir.Write(name, m4a)), (Cells{"Test Artist", "", "", "", "", "0"}))
        << name;
  }
}

TEST(SourceTagCellsTest, OpusAifAndOggOfOtherCodecsFillTheirRows) {
  const TempDir dir;
  // Both option lists start from the same metadata, so every codec and extension below must give
  // the same cells. Opus is tried under .opus, .oga and .ogg, and FLAC inside an Ogg container.
  std::vector<std::string> opus = testing::FfmpegMetadata();
  opus.insert(opus.end(), {"-c:a", "libopus"});
  std::vector<std::string> oggFlac = testing::FfmpegMetadata();
  oggFlac.insert(oggFlac.end(), {"-c:a", "flac", "-f", "ogg"});
  const Cells made = {"Motörhead", "Grüße aus Köln", "Äpfel & Birnen", "Rock", "2004", "3"};
  for (const auto& [name, options] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"a.opus", opus}, {"a.oga", opus}, {"opus.ogg", opus}, {"flac.ogg", oggFlac}}) {
    EXPECT_EQ(ReadSourceTagCells(testing::MakeWithFfmpeg(dir, name, options)), made) << name;
  }
  EXPECT_EQ(ReadSourceTagCells(CopyAs(dir, "aiff-s16-id3chunk.aif", "a.aif")),
            (Cells{"", "AIFF title", "", "", "", "0"}));
}

}  // namespace
}  // namespace sonvia
