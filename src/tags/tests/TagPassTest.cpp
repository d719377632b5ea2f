/*
 * Runs the tag pass on freshly encoded files and reads the result back by other means. MakeOutput
 * creates a file, Pass fills a request and hands it to CarryTags, which changes that file in
 * place. TagLib, ffprobe, decoded sound and a small ID3v2.3 frame walker then judge tags, pictures
 * and audio. The merge of cells and source values is also tested alone, without files. The tests
 * start ffmpeg and ffprobe, so both must be installed.
 */
#include <gtest/gtest.h>
#include <taglib/asffile.h>
#include <taglib/fileref.h>
#include <taglib/mp4file.h>
#include <taglib/tpropertymap.h>

#include <filesystem>

#include "ChildProcess.h"
#include "FfmpegTools.h"
#include "Files.h"
#include "MadeFiles.h"
#include "RunProgram.h"
#include "TagBuilders.h"
#include "TagMerge.h"
#include "TagPass.h"

namespace sonvia {
namespace {

using testing::Bytes;
using testing::TempDir;
using testing::operator+;
using Values = std::vector<std::string>;

// These cells are the short form of what FullSet carries: "2024" for "2024-05-17", "3" for "3/12"
// and the first of two artists. The merge therefore takes them as unedited and writes the source's
// fuller values. Changing a text here or there alone turns it into an edit and breaks the
// expectations of the container test.
const CellTexts kCells{"Erste Künstlerin", "Grüße", "Äpfel", "Rock", "2024", "3"};

// The whole set a library's file carries, as the source's reading gives it.
CarriedTags FullSet(const TempDir& dir) {
  CarriedTags tags;
  // Two artists, a line break in the lyrics, a number with a total and a full date are the values
  // a container is most likely to shorten, join or split.
  tags.properties = {
      {"ARTIST", {"Erste Künstlerin", "Zweiter"}},
      {"TITLE", {"Grüße"}},
      {"ALBUM", {"Äpfel"}},
      {"GENRE", {"Rock"}},
      {"DATE", {"2024-05-17"}},
      {"TRACKNUMBER", {"3/12"}},
      {"DISCNUMBER", {"1/2"}},
      {"ALBUMARTIST", {"Die Künstler"}},
      {"COMPOSER", {"Jörg Bach"}},
      {"COMMENT", {"Ein Kommentar"}},
      {"LYRICS", {"Erste Zeile\nzweite Zeile"}},
      {"ARTISTSORT", {"Künstlerin, Erste"}},
      {"REPLAYGAIN_TRACK_GAIN", {"-6.50 dB"}},
      {"REPLAYGAIN_TRACK_PEAK", {"0.988000"}},
      {"MUSICBRAINZ_TRACKID", {"0d3b2b9b-5c3f-4d8a-9f0e-1a2b3c4d5e6f"}},
      {"MUSICBRAINZ_ALBUMID", {"1a2b3c4d-0000-4d8a-9f0e-1a2b3c4d5e6f"}},
  };
  // Types 3 and 4 are the front and back cover in the numbering of ID3v2 and FLAC. The front cover
  // comes first, and the container test compares the picture ffprobe's side delivers with element
  // 0.
  tags.pictures = {{"image/png", "Vorderseite", 3, testing::PictureBytes(dir, "png")},
                   {"image/jpeg", "Rückseite", 4, testing::PictureBytes(dir, "jpg")}};
  return tags;
}

// Ties a file name, whose ending picks the encoder in MakeOutput, to the container the pass is
// told to write. The pass gets the container explicitly, so the two must fit together.
struct Output {
  const char* name;
  TagContainer container;
};
// Several endings share a container, since different encoders can leave different tags and layouts
// for the same kind of writing.
constexpr Output kOutputs[] = {
    {"out.mp3", TagContainer::Id3v2}, {"out.mp2", TagContainer::Id3v2},
    {"out.ogg", TagContainer::Ogg},   {"out.opus", TagContainer::Ogg},
    {"out.flac", TagContainer::Flac}, {"out.m4a", TagContainer::Mp4},
    {"out.m4b", TagContainer::Mp4},   {"out.mp4", TagContainer::Mp4},
    {"out.wma", TagContainer::Asf},   {"out.wav", TagContainer::Riff},
};

// An output as its encoder writes it (Opus and FLAC: ffmpeg, as later formats will).
std::string MakeOutput(const TempDir& dir, const std::string& name) {
  // The title "x" is there before the pass, so the container test also shows that an old value is
  // replaced and not kept beside the new one.
  if (name.ends_with(".opus")) {
    return testing::MakeWithFfmpeg(dir, name, {"-c:a", "libopus", "-metadata", "title=x"});
  }
  if (name.ends_with(".flac")) return testing::MakeWithFfmpeg(dir, name, {"-metadata", "title=x"});
  return testing::EncoderOutput(dir, name);
}

// Changes the file at path itself; there is no second output. The defaults stand for an unedited
// row with carry-over on and a length of one second, which an MP3 shows as TLEN "1000".
TagPassResult Pass(const std::string& path, TagContainer container, const CarriedTags& source,
                   const CellTexts& cells = kCells, bool carryOver = true,
                   std::optional<std::int64_t> lengthMs = 1000) {
  TagPassRequest request;
  request.output = path;
  request.container = container;
  request.cells = cells;
  request.carryOver = carryOver;
  request.source = source;
  request.lengthMs = lengthMs;
  return CarryTags(request);
}

// TagLib's reading of the output, an oracle apart from the pass's own reading.
std::map<std::string, Values> TaglibProperties(const std::string& path) {
  std::map<std::string, Values> out;
  TagLib::FileRef file(path.c_str());
  // A file TagLib cannot open gives an empty map, the same as a file without tags.
  if (file.isNull()) return out;
  for (const auto& [key, values] : file.file()->properties()) {
    // Values of one key stay separate and in order, so two artists compare as two and not as one
    // joined text. The argument true asks for UTF-8.
    for (const TagLib::String& value : values)
      out[key.to8Bit(true)].push_back(value.to8Bit(true));
  }
  return out;
}

// The attached pictures ffprobe sees, in order.
int ProbedPictures(const std::string& path) {
  const test::RunResult r =
      test::RunProgram("ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries",
                                   "stream_disposition=attached_pic", "-of", "csv=p=0", path});
  int n = 0;
  // ffprobe prints one line for each video stream, with 1 for an attached picture and 0 otherwise.
  // Counting the digit is therefore enough: "1\n1\n" gives 2.
  for (std::size_t at = r.out.find('1'); at != std::string::npos; at = r.out.find('1', at + 1))
    ++n;
  return n;
}

// Gives the ID3v2 tag at the start of the file, header included, or nothing when the file does not
// begin with one. Its size also tells where the audio starts.
Bytes Id3v2TagOf(const Bytes& file) {
  if (file.size() < 10 || file[0] != 'I' || file[1] != 'D' || file[2] != '3') return {};
  // The tag size is stored in four bytes of seven bits each and leaves out the ten header bytes.
  // Size bytes 0, 0, 2, 1 mean 2 * 128 + 1 = 257, so the whole tag has 267 bytes.
  const std::size_t size = 10 + ((file[6] << 21) | (file[7] << 14) | (file[8] << 7) | file[9]);
  return Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
}

// The ID3v2.3 frames of a file: identifier and text as they stand (encoding byte dropped).
std::map<std::string, std::string> Id3v23Texts(const Bytes& file) {
  std::map<std::string, std::string> texts;
  const Bytes tag = Id3v2TagOf(file);
  // Starts behind the tag header and stops at the first byte that is no capital letter, which is
  // how the zero padding after the last frame ends the walk.
  for (std::size_t pos = 10; pos + 10 <= tag.size() && tag[pos] >= 'A' && tag[pos] <= 'Z';) {
    // Frame sizes in ID3v2.3 are plain 32-bit big-endian numbers, unlike the seven-bit bytes of
    // the tag header and of ID3v2.4 frames.
    const std::size_t size =
        (tag[pos + 4] << 24) | (tag[pos + 5] << 16) | (tag[pos + 6] << 8) | tag[pos + 7];
    // A size beyond the end of the tag ends the walk; the frames found so far are kept.
    if (size > tag.size() - pos - 10) break;
    const std::string id(tag.begin() + static_cast<std::ptrdiff_t>(pos),
                         tag.begin() + static_cast<std::ptrdiff_t>(pos + 4));
    // Skips the ten bytes of the frame header and the encoding byte. For a frame at 10 with size 5
    // the text is bytes 21 to 24. An identifier that occurs again, as TXXX may, keeps its last
    // frame.
    texts[id] = std::string(tag.begin() + static_cast<std::ptrdiff_t>(pos + 11),
                            tag.begin() + static_cast<std::ptrdiff_t>(pos + 10 + size));
    pos += 10 + size;
  }
  return texts;
}

TEST(TagPassTest, EveryContainerTakesTheWholeSetAndEveryPicture) {
  const TempDir dir;
  const CarriedTags source = FullSet(dir);
  for (const Output& o : kOutputs) {
    SCOPED_TRACE(o.name);
    const std::string path = MakeOutput(dir, o.name);
    // Decoded before the pass as the reference: the same samples must come out afterwards, which
    // shows that rewriting the tags left the audio alone.
    const std::string pcm = test::FfmpegPcm(path, "s16le");
    ASSERT_FALSE(pcm.empty());
    const TagPassResult result = Pass(path, o.container, source);
    ASSERT_TRUE(result.ok) << result.reason;

    const bool wma = o.container == TagContainer::Asf;
    const bool mp4 = o.container == TagContainer::Mp4;
    std::map<std::string, Values> back = TaglibProperties(path);
    for (const auto& [key, values] : source.properties) {
      const bool replayGain = key.starts_with("REPLAYGAIN_");
      // WMA is the one container here that takes no ReplayGain values; they must be absent from
      // the file and named in the report.
      if (wma && replayGain) {
        EXPECT_FALSE(back.contains(key)) << key;
      } else if (mp4 && replayGain) {
        // TagLib 1.13 leaves freeform atoms out of its map.
        TagLib::MP4::File file(path.c_str());
        EXPECT_EQ(file.tag()->item("----:com.apple.iTunes:" + key).toStringList().front(),
                  values.front().c_str());
      } else if (wma && key == "ARTIST") {
        // In WMA the two artists become one text joined by "; ".
        EXPECT_EQ(back[key], Values({"Erste Künstlerin; Zweiter"}));
      } else if (wma && key == "TRACKNUMBER") {
        // The WMA track loses its total, so "3/12" comes back as "3". That still counts as kept,
        // since the report works by key.
        EXPECT_EQ(back[key], Values({"3"}));
      } else {
        EXPECT_EQ(back[key], values) << key;
      }
    }
    const Values dropped =
        wma ? Values{"REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK"} : Values{};
    // The comparison covers the order too, so the report must name GAIN before PEAK.
    EXPECT_EQ(result.report.dropped, dropped);
    // No key may vanish unreported. Of the 16 source keys WMA keeps 14 and drops 2; the other
    // containers keep all 16.
    EXPECT_EQ(result.report.kept.size() + dropped.size(), source.properties.size());
    EXPECT_EQ(result.report.pictures, 2);

    // ffprobe: both pictures, the front cover first; the album's texts; the sound unchanged.
    EXPECT_EQ(ProbedPictures(path), 2);
    EXPECT_EQ(testing::AttachedPicture(path), source.pictures[0].data);
    std::map<std::string, std::string> probed = testing::ProbeTags(path);
    // For WAV only the comment is asked of ffprobe; the TagLib comparison above still covers all
    // of its keys.
    if (o.container != TagContainer::Riff) {
      EXPECT_EQ(probed["album_artist"], "Die Künstler");
      EXPECT_EQ(probed["composer"], "Jörg Bach");
      EXPECT_EQ(probed["disc"], "1/2");
    }
    EXPECT_EQ(probed["comment"], "Ein Kommentar");
    if (o.container != TagContainer::Riff) {
      // ffprobe shows the WMA date under the descriptor's own name, not under its common "date"
      // key.
      EXPECT_EQ(probed[wma ? "wm/year" : "date"], "2024-05-17");
    }
    EXPECT_EQ(test::FfmpegPcm(path, "s16le"), pcm);
  }
}

// Follows one MP3 through two passes. The first adds the full set to the encoder's own tag, the
// second takes most of it away again, and both must keep the frames and bytes that are not theirs
// to change.
TEST(TagPassTest, AnMp3KeepsItsEncodersFramesAndGetsTheDateAsYearAndDay) {
  const TempDir dir;
  const std::string path = testing::EncoderOutput(dir, "lame.mp3");
  const Bytes before = test::ReadFile(path);
  const Bytes tagBefore = Id3v2TagOf(before);
  ASSERT_FALSE(tagBefore.empty());
  // The encoder's length is the largest unsigned 32-bit number. Asserting it first proves that the
  // later "1000" comes from the pass.
  ASSERT_EQ(Id3v23Texts(before)["TLEN"], "4294967295");
  ASSERT_TRUE(Pass(path, TagContainer::Id3v2, FullSet(dir)).ok);

  const Bytes after = test::ReadFile(path);
  EXPECT_EQ(after[3], 3) << "still ID3v2.3";
  // The Xing/LAME frame, the audio and the ID3v1 tag stay byte for byte.
  EXPECT_EQ(
      Bytes(after.begin() + static_cast<std::ptrdiff_t>(Id3v2TagOf(after).size()), after.end()),
      Bytes(before.begin() + static_cast<std::ptrdiff_t>(tagBefore.size()), before.end()));
  std::map<std::string, std::string> texts = Id3v23Texts(after);
  // ID3v2.3 has no TDRC frame. The date 2024-05-17 is split into the year in TYER and day and
  // month in TDAT, "1705".
  EXPECT_EQ(texts["TYER"], "2024");
  EXPECT_EQ(texts["TDAT"], "1705");
  EXPECT_FALSE(texts.contains("TDRC"));
  EXPECT_EQ(texts["TLEN"], "1000");
  // TSSE names the encoder and is in neither the source nor the cells, so the pass has to leave it
  // as it was.
  EXPECT_EQ(texts["TSSE"], Id3v23Texts(before)["TSSE"]) << "lame's own frame";
  EXPECT_EQ(texts["TRCK"], "3/12");
  // Picard's spelling of the MusicBrainz frame.
  EXPECT_EQ(testing::ProbeTags(path)["musicbrainz album id"],
            "1a2b3c4d-0000-4d8a-9f0e-1a2b3c4d5e6f");

  // Again with less: the tag keeps its size, the length is removed when unknown.
  const auto size = std::filesystem::file_size(path);
  // The source is empty and carry-over is off, so only the cells count: artist, title and the year
  // 1999. Empty album and genre and track "0" remove their frames, and a length of -1 removes
  // TLEN.
  ASSERT_TRUE(Pass(path, TagContainer::Id3v2, {}, {"A", "T", "", "", "1999", "0"}, false, -1).ok);
  EXPECT_EQ(std::filesystem::file_size(path), size);
  texts = Id3v23Texts(test::ReadFile(path));
  EXPECT_EQ(texts["TYER"], "1999");
  // TDAT has to go with the old date: left behind, it would add 17 May to the year 1999.
  for (const char* gone : {"TDAT", "TRCK", "TALB", "TCON", "TLEN"})
    EXPECT_FALSE(texts.contains(gone)) << gone;
  EXPECT_EQ(texts["TPE1"], "A");
}

// Tests the merge rule by itself. A cell that still shows the source's value, in short or in full,
// brings back that value whole; any other cell replaces it.
TEST(TagPassTest, CellsWinForTheirFieldsAndKeepTheSourcesFullerForm) {
  CarriedTags source;
  source.properties = {{"ARTIST", {"A", "B"}}, {"DATE", {"2024-05-17"}}, {"TRACKNUMBER", {"3/12"}},
                       {"TITLE", {"Alt"}},     {"GENRE", {"Jazz"}},      {"COMPOSER", {"K"}}};
  // One row gives the cells, the carry-over switch and both halves of the expected result: the
  // values to write and the fields to remove from the output. The list of removed fields must be
  // in alphabetical order.
  struct Case {
    CellTexts cells;
    bool carryOver;
    std::map<std::string, Values> set;
    Values cleared;
  };
  // With a source track of "3/12", the cells "3" and "3/12" both keep the total, while "4" is an
  // edit and drops it without touching the date. " Neu " is trimmed and replaces both artists. An
  // album that neither side has is still listed as cleared, so that a value already in the output
  // goes. Without carry-over COMPOSER is neither set nor cleared, and "x" as a track counts as
  // none.
  const Case cases[] = {
      // Cells as the table filled them: the source's values whole.
      {{"A", "Alt", "", "Jazz", "2024", "3"},
       true,
       {{"ARTIST", {"A", "B"}},
        {"TITLE", {"Alt"}},
        {"GENRE", {"Jazz"}},
        {"DATE", {"2024-05-17"}},
        {"TRACKNUMBER", {"3/12"}},
        {"COMPOSER", {"K"}}},
       {"ALBUM"}},
      // The design's Ogg and WMA readers put the whole date in the cell.
      {{"A", "Alt", "", "Jazz", "2024-05-17", "3/12"},
       true,
       {{"ARTIST", {"A", "B"}},
        {"TITLE", {"Alt"}},
        {"GENRE", {"Jazz"}},
        {"DATE", {"2024-05-17"}},
        {"TRACKNUMBER", {"3/12"}},
        {"COMPOSER", {"K"}}},
       {"ALBUM"}},
      // Edited cells win; an empty one and track 0 remove their fields.
      {{" Neu ", "Titel", "Album", "", "1999", "0"},
       true,
       {{"ARTIST", {"Neu"}},
        {"TITLE", {"Titel"}},
        {"ALBUM", {"Album"}},
        {"DATE", {"1999"}},
        {"COMPOSER", {"K"}}},
       {"GENRE", "TRACKNUMBER"}},
      {{"A", "Alt", "", "Jazz", "2024", "4"},
       true,
       {{"ARTIST", {"A", "B"}},
        {"TITLE", {"Alt"}},
        {"GENRE", {"Jazz"}},
        {"DATE", {"2024-05-17"}},
        {"TRACKNUMBER", {"4"}},
        {"COMPOSER", {"K"}}},
       {"ALBUM"}},
      // The box unticked: only the cells.
      {{"A", "Alt", "", "Jazz", "2024-05-17", "x"},
       false,
       {{"ARTIST", {"A"}}, {"TITLE", {"Alt"}}, {"GENRE", {"Jazz"}}, {"DATE", {"2024-05-17"}}},
       {"ALBUM", "TRACKNUMBER"}},
  };
  for (const Case& c : cases) {
    const tags::OutputTags out = tags::MergeTags(source, c.cells, c.carryOver);
    EXPECT_EQ(out.set, c.set) << c.cells.artist << " " << c.cells.track;
    std::vector<std::string> cleared = out.cleared;
    // The order of the cleared fields is not part of the rule, so a sorted copy is compared.
    std::sort(cleared.begin(), cleared.end());
    EXPECT_EQ(cleared, c.cleared) << c.cells.artist;
  }
}

TEST(TagPassTest, TrackZeroOrEmptyLeavesNoTrackInAnyOutput) {
  const TempDir dir;
  for (const Output& o : kOutputs) {
    // Each output is encoded once and copied for both track texts, because a pass changes its
    // file.
    const std::string made = MakeOutput(dir, o.name);
    for (const char* track : {"0", ""}) {
      SCOPED_TRACE(std::string(o.name) + " track '" + track + "'");
      const std::string path = dir.PathOf(std::string("copy-") + o.name);
      // Both rounds use the same name, so the second copy must be allowed to replace the first.
      std::filesystem::copy_file(made, path, std::filesystem::copy_options::overwrite_existing);
      // The source is empty, so even with carry-over on nothing but the track cell could bring a
      // number into the file.
      const CellTexts cells{"A", "T", "L", "G", "2004", track};
      ASSERT_TRUE(Pass(path, o.container, {}, cells, true).ok);
      EXPECT_FALSE(TaglibProperties(path).contains("TRACKNUMBER"));
      // A key ffprobe does not report reads as an empty text here.
      EXPECT_EQ(testing::ProbeTags(path)["track"], "");
    }
  }
}

TEST(TagPassTest, AWmaOutputHoldsEachValueOnce) {
  const TempDir dir;
  // ffmpeg's muxer writes title and author into the content description and again as
  // descriptors, as Sonvia's WMA encoder does.
  const std::string path = testing::EncoderOutput(dir, "out.wma");
  // Makes sure the duplicate is really there beforehand; without it the checks after the pass
  // would prove nothing.
  ASSERT_TRUE(TagLib::ASF::File(path.c_str()).tag()->contains("title"));
  ASSERT_TRUE(Pass(path, TagContainer::Asf, FullSet(dir)).ok);
  TagLib::ASF::File file(path.c_str());
  // The plain descriptors must be gone, while the title is still found through the content
  // description below.
  for (const char* copy : {"title", "author", "copyright"})
    EXPECT_FALSE(file.tag()->contains(copy)) << copy;
  EXPECT_EQ(file.tag()->title(), TagLib::String("Grüße", TagLib::String::UTF8));
  EXPECT_EQ(file.tag()->attribute("WM/TrackNumber").front().toString(), "3");
  // Both pictures are values of one attribute, so the second must not replace the first.
  EXPECT_EQ(file.tag()->attribute("WM/Picture").size(), 2u);
}

// Covers the ways a pass can fail, and the one container for which writing nothing counts as
// success.
TEST(TagPassTest, ANotWrittenOutputSaysWhyAndLeavesNoFileBehind) {
  const TempDir dir;
  CarriedTags big;
  // Only the first three bytes look like a JPEG; the rest is filler that brings the picture to
  // 300003 bytes, three times what the limit below leaves free.
  big.pictures = {{"image/jpeg", "", 3, Bytes{0xFF, 0xD8, 0xFF} + testing::Fill(300000, 7)}};
  for (const Output& o : kOutputs) {
    SCOPED_TRACE(o.name);
    const std::string path = MakeOutput(dir, o.name);
    // The limit is set from the size of each file, because the outputs differ in length and the
    // room left must be the same.
    const auto size = static_cast<long>(std::filesystem::file_size(path));
    std::vector<std::string> entries;
    for (const auto& e : std::filesystem::directory_iterator(dir.PathOf("")))
      entries.push_back(e.path().filename().string());
    // The file may grow by 100 KB: the picture does not fit.
    EXPECT_EQ(testing::RunInChild([&] { testing::LimitFileSize(size + 100000); },
                                  [&] {
                                    // Asking for the German text about too large a file tells this
                                    // failure from any other, such as an output that could not be
                                    // opened.
                                    const TagPassResult r = Pass(path, o.container, big);
                                    return !r.ok &&
                                           r.reason.find("Datei zu groß") != std::string::npos;
                                  }),
              true);
    // The folder is listed again after the failure. Equal counts mean that no working copy stayed
    // beside the output.
    std::vector<std::string> after;
    for (const auto& e : std::filesystem::directory_iterator(dir.PathOf("")))
      after.push_back(e.path().filename().string());
    EXPECT_EQ(after.size(), entries.size()) << "no copy or other file left";
  }
  // A file that is not of its container, and one that is not there.
  const std::string mp3 = testing::EncoderOutput(dir, "really.mp3");
  // The bytes are an MP3 but the request says Ogg. The container in the request is what counts, so
  // the output is reported as unreadable.
  const TagPassResult wrong = Pass(mp3, TagContainer::Ogg, {});
  EXPECT_FALSE(wrong.ok);
  EXPECT_EQ(wrong.reason,
            "Die Tags können nicht in die Ausgabedatei geschrieben werden (Ausgabedatei nicht "
            "lesbar).");
  EXPECT_FALSE(Pass(dir.PathOf("fehlt.mp3"), TagContainer::Id3v2, {}).ok);
  // Nothing to write into an ADTS stream; what the source had is all dropped.
  CarriedTags some;
  some.properties = {{"COMPOSER", {"K"}}};
  // The file does not exist and the pass still succeeds, so with this container the output is not
  // needed at all. The report names the source's key, but not the cells, which are filled here
  // too.
  const TagPassResult adts = Pass(dir.PathOf("fehlt.aac"), TagContainer::None, some);
  EXPECT_TRUE(adts.ok);
  EXPECT_EQ(adts.report.dropped, Values({"COMPOSER"}));
}

// What a hostile source leaves after its reading (the limits of CarriedTags.h) goes into every
// container without harm.
TEST(TagPassTest, TheMostASourceCanGiveFitsEveryContainer) {
  const TempDir dir;
  CarriedTags most;
  // One place is left free for LYRICS, which brings the source to exactly kMaxCarriedKeys. Each
  // key has three values.
  for (std::size_t i = 0; i < kMaxCarriedKeys - 1; ++i)
    most.properties["KEY" + std::to_string(i)] = Values(3, "Wert " + std::to_string(i));
  // One single value of 4 MiB, 4194304 letters.
  most.properties["LYRICS"] = {std::string(4 << 20, 'l')};
  const Bytes png = testing::PictureBytes(dir, "png");
  // The remainder runs through the picture types 0 to 20, all that ID3v2 and FLAC define, and then
  // starts again.
  for (std::size_t i = 0; i < kMaxCarriedPictures; ++i)
    most.pictures.push_back(
        {"image/png", "Bild " + std::to_string(i), static_cast<int>(i % 21), png});
  // One name holds a control byte, the other an equals sign, which would end the name early in a
  // Vorbis comment. Such keys must turn up in the report as dropped.
  most.refused = {"CTRL\x01KEY", "BAD=KEY"};
  for (const Output& o : kOutputs) {
    SCOPED_TRACE(o.name);
    const std::string path = MakeOutput(dir, o.name);
    const std::string pcm = test::FfmpegPcm(path, "s16le");
    // The default cells apply here too, so their fields are written on top of the full source.
    const TagPassResult result = Pass(path, o.container, most);
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(result.report.pictures, static_cast<int>(kMaxCarriedPictures));
    EXPECT_NE(std::find(result.report.dropped.begin(), result.report.dropped.end(), "BAD=KEY"),
              result.report.dropped.end());
    EXPECT_EQ(test::FfmpegPcm(path, "s16le"), pcm);
  }
}

}  // namespace
}  // namespace sonvia
