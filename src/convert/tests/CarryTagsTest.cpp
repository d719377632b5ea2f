// The tag pass through the conversion core: sources with a library's whole tag set, converted
// into every output that carries tags, read back with TagLib and ffprobe.
#include <taglib/asffile.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/mp4file.h>
#include <taglib/tpropertymap.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "ChildProcess.h"
#include "Convert.h"
#include "CoreFixture.h"
#include "FfmpegTools.h"
#include "RunProgram.h"
#include "SourceTagCells.h"

namespace sonvia::convert::test {
namespace {

namespace fs = std::filesystem;
using sonvia::test::Ffmpeg;
using sonvia::test::ReadFile;
using sonvia::test::Tone;
using Values = std::vector<std::string>;
using Properties = std::map<std::string, Values>;

// Without the UTF8 flag TagLib reads a std::string as Latin-1, so "Grüße" would be stored as two
// wrong characters for each umlaut or ß and the comparisons below would fail.
TagLib::String U(const std::string& text) {
  return TagLib::String(text, TagLib::String::UTF8);
}

TagLib::ByteVector Vector(const sonvia::test::Bytes& bytes) {
  return TagLib::ByteVector(reinterpret_cast<const char*>(bytes.data()),
                            static_cast<unsigned int>(bytes.size()));
}

// What a tagger (Picard, foobar2000) leaves in a library's file.
const Properties kFullSet = {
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
    {"REPLAYGAIN_TRACK_GAIN", {"-6.50 dB"}},
    {"REPLAYGAIN_ALBUM_GAIN", {"-7.10 dB"}},
    {"MUSICBRAINZ_TRACKID", {"0d3b2b9b-5c3f-4d8a-9f0e-1a2b3c4d5e6f"}},
    {"MUSICBRAINZ_ALBUMID", {"1a2b3c4d-0000-4d8a-9f0e-1a2b3c4d5e6f"}},
};

// Keeps the order of a key's values, so the two ARTIST entries go in as a list of two and not as
// one joined text. The tests rely on that to tell a first artist from a whole list.
TagLib::PropertyMap Map(const Properties& properties) {
  TagLib::PropertyMap map;
  for (const auto& [key, values] : properties) {
    TagLib::StringList list;
    for (const std::string& value : values)
      list.append(U(value));
    map.insert(U(key), list);
  }
  return map;
}

// The result is a plain std::map, so lookups need the upper-case keys that TagLib's property map
// uses. A file TagLib cannot open gives an empty map, which then shows up as missing keys in the
// caller.
Properties TaglibProperties(const std::string& path) {
  Properties out;
  TagLib::FileRef file(path.c_str());
  if (file.isNull()) return out;
  for (const auto& [key, values] : file.file()->properties()) {
    // The entry in out is made only when there is a value to add, so a key with an empty value
    // list does not appear and contains() is false for it.
    for (const TagLib::String& value : values)
      out[key.to8Bit(true)].push_back(value.to8Bit(true));
  }
  return out;
}

// ffprobe's attached pictures: how many, and the first one's bytes.
std::pair<int, std::string> ProbedPictures(const std::string& path) {
  // Prints one flag per video stream, 1 for an attached picture and 0 for anything else. Two
  // covers give the lines "1" and "1", so counting the character '1' yields 2.
  const sonvia::test::RunResult streams = sonvia::test::RunProgram(
      "ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries",
                  "stream_disposition=attached_pic", "-of", "csv=p=0", path});
  const auto count = static_cast<int>(std::count(streams.out.begin(), streams.out.end(), '1'));
  // With "-c copy" and the rawvideo muxer the packet goes out undecoded, so the output is the
  // embedded image file itself and can be compared byte for byte with front.png.
  const sonvia::test::RunResult first =
      sonvia::test::RunProgram("ffmpeg", {"-nostdin", "-v", "error", "-i", path, "-map", "0:v:0",
                                          "-c", "copy", "-f", "rawvideo", "-"});
  return {count, first.out};
}

// Only the probed name is lowered, so key must be given in lower case: "wm/year" finds
// "TAG:WM/Year". The first match wins. A missing tag and an empty one both return "", which the
// track tests use to check for absence.
std::string Tag(const std::string& path, const std::string& key) {
  for (const auto& [name, value] : sonvia::test::Probe(path)) {
    std::string lower = name;
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "tag:" + key) return value;
  }
  return {};
}

// The text frames of an ID3v2.3 tag at the start of a file, the encoding byte dropped.
std::map<std::string, std::string> Id3v23Texts(const std::string& path) {
  const sonvia::test::Bytes file = ReadFile(path);
  std::map<std::string, std::string> texts;
  // The ID3v2 header is ten bytes and its fourth byte is the major version. A file without a 2.3
  // tag gives an empty map, so at() on a wanted frame throws and fails the test.
  if (file.size() < 10 || file[0] != 'I' || file[3] != 3) return texts;
  // The tag size holds seven bits per byte and leaves out the ten header bytes. Size bytes 0, 0,
  // 2, 1 mean (2 << 7) | 1 = 257, so the tag ends at 267.
  const std::size_t end = 10 + ((file[6] << 21) | (file[7] << 14) | (file[8] << 7) | file[9]);
  // A zero byte where a frame name should start is padding, so the walk stops there. The bound
  // leaves room for a whole ten-byte frame header before its size is read.
  for (std::size_t pos = 10; pos + 10 <= std::min(end, file.size()) && file[pos] != 0;) {
    // Unlike the tag size, frame sizes in version 2.3 use all eight bits of each byte: 0, 0, 1, 0
    // means 256, not 128.
    const std::size_t size =
        (file[pos + 4] << 24) | (file[pos + 5] << 16) | (file[pos + 6] << 8) | file[pos + 7];
    // A size of at least 1 keeps the range below valid, since it starts one byte into the frame's
    // content.
    if (size == 0 || pos + 10 + size > file.size()) break;
    // Offset 11 skips the ten-byte frame header and the encoding byte, so a TYER frame of size 5
    // gives the four characters "2024". Nothing is decoded: a UTF-16 text would keep its byte
    // order mark and two-byte units. A repeated frame name keeps the last content.
    texts[std::string(file.begin() + pos, file.begin() + pos + 4)] =
        std::string(file.begin() + pos + 11, file.begin() + pos + 10 + size);
    pos += 10 + size;
  }
  return texts;
}

// Uses EXPECT and a separate return because gtest's ASSERT macros cannot be used in a function
// that returns a value. After a failed read the caller goes on with empty cells.
TagTexts CellsOf(const std::string& source) {
  const auto cells = ReadSourceTagCells(source);
  EXPECT_TRUE(cells) << source;
  if (!cells) return {};
  return {(*cells)[0], (*cells)[1], (*cells)[2], (*cells)[3], (*cells)[4], (*cells)[5]};
}

struct Target {
  const char* name;
  OutputFormat format;
  const char* extension;
};
// The order matters: the WMA test picks its row as kTargets[4]. The names also go into output file
// names, so they must stay distinct.
constexpr Target kTargets[] = {
    {"mp3", OutputFormat::Mp3, ".mp3"}, {"mp2", OutputFormat::Mp2, ".mp2"},
    {"ogg", OutputFormat::Ogg, ".ogg"}, {"m4a", OutputFormat::Aac, ".m4a"},
    {"wma", OutputFormat::Wma, ".wma"}, {"wav", OutputFormat::Wav, ".wav"}};

class CarryTags : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // The two covers differ in format, size and content, so a swapped order in an output cannot
    // pass as the right one.
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=16x16", "-frames:v", "1"},
                       dir_.File("front.png")));
    ASSERT_TRUE(
        Ffmpeg({"-f", "lavfi", "-i", "testsrc=s=32x32", "-frames:v", "1"}, dir_.File("back.jpg")));
    front_ = ReadFile(dir_.File("front.png"));
    back_ = ReadFile(dir_.File("back.jpg"));
  }

  // A FLAC source with the whole set, the back cover stored first.
  std::string FlacSource(const std::string& name) {
    const std::string path = dir_.File(name);
    EXPECT_TRUE(Ffmpeg(Tone(440, 44100, 1), path));
    TagLib::FLAC::File file(path.c_str());
    file.setProperties(Map(kFullSet));
    // With the back cover first, an output that simply kept the stored order would fail the
    // front-cover check. The front has to be found by its picture type.
    for (const auto& [type, data, mime] :
         {std::tuple{TagLib::FLAC::Picture::BackCover, back_, "image/jpeg"},
          std::tuple{TagLib::FLAC::Picture::FrontCover, front_, "image/png"}}) {
      // The FLAC file takes ownership of the picture in addPicture and deletes it, so it must be
      // allocated with new and not freed here.
      auto* picture = new TagLib::FLAC::Picture();
      picture->setType(type);
      picture->setMimeType(mime);
      picture->setData(Vector(data));
      file.addPicture(picture);
    }
    EXPECT_TRUE(file.save());
    return path;
  }

  // An M4A source with the whole set: iTunes atoms, freeform ReplayGain, two covers.
  std::string M4aSource() {
    const std::string path = dir_.File("source.m4a");
    auto args = Tone(440, 44100, 1);
    args.insert(args.end(), {"-c:a", "aac"});
    EXPECT_TRUE(Ffmpeg(args, path));
    TagLib::MP4::File file(path.c_str());
    file.setProperties(Map(kFullSet));
    // Sets both gains under their full freeform atom names, the same names ExpectFullSet looks up
    // in M4A outputs.
    for (const char* key : {"REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_ALBUM_GAIN"}) {
      file.tag()->setItem(std::string("----:com.apple.iTunes:") + key,
                          TagLib::StringList(U(kFullSet.at(key).front())));
    }
    TagLib::MP4::CoverArtList covers;
    // MP4 cover art carries an image format but no front or back type, so position alone marks the
    // front cover here. It therefore goes in first, unlike in the FLAC source.
    covers.append(TagLib::MP4::CoverArt(TagLib::MP4::CoverArt::PNG, Vector(front_)));
    covers.append(TagLib::MP4::CoverArt(TagLib::MP4::CoverArt::JPEG, Vector(back_)));
    file.tag()->setItem("covr", covers);
    EXPECT_TRUE(file.save());
    return path;
  }

  // Returns the result unchecked, so callers assert the outcome themselves. Calls that share a
  // stem and a format share an output path, which is why the looping tests build a stem for each
  // run.
  ConversionResult Run(const std::string& source, const Target& t, const TagTexts& cells,
                       bool carryOver = true, const std::string& stem = "out") {
    Conversion c = MakeConversion(t.format, Usual(), source, dir_.File(stem + t.extension), cells);
    c.carryOverTags = carryOver;
    ConversionProgress progress;
    return Convert(c, progress, {});
  }

  sonvia::test::Bytes front_, back_;
};

// Every field where the format holds it, and both pictures, the front cover first.
void ExpectFullSet(const std::string& output, const Target& t, const ConversionResult& result) {
  SCOPED_TRACE(output);
  const bool wma = t.format == OutputFormat::Wma;
  const bool mp4 = t.format == OutputFormat::Aac;
  // Not const, because operator[] is used for the lookups: a key missing from the output becomes
  // an empty list and fails its comparison instead of throwing.
  Properties back = TaglibProperties(output);
  for (const auto& [key, values] : kFullSet) {
    const bool replayGain = key.starts_with("REPLAYGAIN_");
    // WMA outputs are expected to lack the ReplayGain values and to report them as dropped further
    // down. This case must come before the general comparison.
    if (wma && replayGain) {
      EXPECT_FALSE(back.contains(key));
    } else if (mp4 && replayGain) {
      TagLib::MP4::File file(output.c_str());
      EXPECT_EQ(file.tag()->item("----:com.apple.iTunes:" + key).toStringList().toString(),
                U(values.front()));
    } else if (wma && key == "ARTIST") {
      // WMA holds several artists as one text joined with "; ", where the other formats return two
      // separate values.
      EXPECT_EQ(back[key], Values({"Erste Künstlerin; Zweiter"}));
    } else if (wma && key == "TRACKNUMBER") {
      // In WMA the total is cut off, so "3/12" comes back as "3". The disc number has no such case
      // and must keep "1/2" in WMA too.
      EXPECT_EQ(back[key], Values({"3"}));
    } else {
      EXPECT_EQ(back[key], values) << key;
    }
  }
  EXPECT_EQ(result.tags.pictures, 2);
  // The comparison depends on order: the album gain comes before the track gain. For formats other
  // than WMA the list must be empty.
  EXPECT_EQ(result.tags.dropped,
            wma ? Values({"REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_TRACK_GAIN"}) : Values{});
  EXPECT_TRUE(std::find(result.tags.kept.begin(), result.tags.kept.end(), "ALBUMARTIST") !=
              result.tags.kept.end());
  // These ffprobe names are not checked for WAV, whose values are covered by the TagLib comparison
  // above. The comment field is checked for WAV as well.
  if (t.format != OutputFormat::Wav) {
    EXPECT_EQ(Tag(output, wma ? "wm/year" : "date"), "2024-05-17");
    EXPECT_EQ(Tag(output, "album_artist"), "Die Künstler");
    EXPECT_EQ(Tag(output, "track"), wma ? "3" : "3/12");
  }
  EXPECT_EQ(Tag(output, "comment"), "Ein Kommentar");
}

TEST_F(CarryTags, AFlacAndAnM4aSourceGiveEveryOutputTheirWholeSet) {
  const std::string flac = FlacSource("source.flac");
  const std::string m4a = M4aSource();
  for (const std::string& source : {flac, m4a}) {
    const TagTexts cells = CellsOf(source);
    // The cells hold shortened values, "2024" from "2024-05-17" and "3" from "3/12", yet
    // ExpectFullSet wants the long forms in the output. An unedited cell must therefore not
    // overwrite the fuller source value.
    EXPECT_EQ(cells.year, "2024");
    EXPECT_EQ(cells.track, "3");
    for (const Target& t : kTargets) {
      SCOPED_TRACE(source + " to " + t.name);
      // Combines the source's extension without its dot and the target's name, such as "flac-mp3",
      // so the outputs of the two sources do not collide.
      const std::string stem = fs::path(source).extension().string().substr(1) + "-" + t.name;
      const ConversionResult result = Run(source, t, cells, true, stem);
      ASSERT_EQ(result.outcome, Outcome::Converted) << result.reason;
      ExpectFullSet(result.output, t, result);
      const auto [count, first] = ProbedPictures(result.output);
      EXPECT_EQ(count, 2);
      EXPECT_EQ(first, std::string(front_.begin(), front_.end())) << "the front cover first";
    }
  }
}

TEST_F(CarryTags, AnEditedCellWinsAndAnUntickedBoxCarriesOnlyTheCells) {
  const std::string source = FlacSource("source.flac");
  TagTexts cells = CellsOf(source);
  // Only the title differs from what the source holds, so the title must change while an uncelled
  // field such as COMPOSER still comes from the source.
  cells.title = "Neuer Titel";
  for (const Target& t : kTargets) {
    SCOPED_TRACE(t.name);
    const ConversionResult edited = Run(source, t, cells, true, std::string("edited-") + t.name);
    ASSERT_EQ(edited.outcome, Outcome::Converted) << edited.reason;
    Properties back = TaglibProperties(edited.output);
    EXPECT_EQ(back["TITLE"], Values({"Neuer Titel"}));
    EXPECT_EQ(back["COMPOSER"], Values({"Jörg Bach"}));

    const ConversionResult bare = Run(source, t, cells, false, std::string("bare-") + t.name);
    ASSERT_EQ(bare.outcome, Outcome::Converted) << bare.reason;
    back = TaglibProperties(bare.output);
    if (t.format == OutputFormat::Wav) {
      // The design's WAV output takes no tags of its own.
      EXPECT_TRUE(back.empty());
      // A WAV with a plain 44-byte header and the delivered audio bytes has exactly this size, so
      // any added tag chunk would show.
      EXPECT_EQ(fs::file_size(bare.output), 44 + bare.delivered);
      continue;
    }
    EXPECT_EQ(back["TITLE"], Values({"Neuer Titel"}));
    // The cells carry one artist, the year alone and the track without its total, so an unticked
    // box gives these short values where the full set would give two artists and "2024-05-17".
    EXPECT_EQ(back["ARTIST"], Values({"Erste Künstlerin"}));
    EXPECT_EQ(back["DATE"], Values({"2024"}));
    EXPECT_EQ(back["TRACKNUMBER"], Values({"3"}));
    for (const char* carried : {"ALBUMARTIST", "COMPOSER", "LYRICS", "MUSICBRAINZ_ALBUMID"})
      EXPECT_FALSE(back.contains(carried)) << carried;
    EXPECT_EQ(ProbedPictures(bare.output).first, 0);
    EXPECT_EQ(bare.tags.pictures, 0);
    // Nothing was to be carried over, so nothing counts as dropped, not even the ReplayGain values
    // that WMA reports when the box is ticked.
    EXPECT_TRUE(bare.tags.dropped.empty());
  }
}

TEST_F(CarryTags, TrackZeroOrEmptyWritesNoTrackNumber) {
  // The source is a bare tone with no track number added, so one found in an output could only
  // stem from the cell.
  const std::string source = dir_.File("plain.flac");
  ASSERT_TRUE(Ffmpeg(Tone(440, 44100, 1), source));
  for (const char* track : {"0", ""}) {
    for (const Target& t : kTargets) {
      if (t.format == OutputFormat::Wav) continue;
      SCOPED_TRACE(std::string(t.name) + " track '" + track + "'");
      const ConversionResult r = Run(source, t, {"A", "T", "L", "G", "2004", track}, true,
                                     std::string("t") + track + "-" + t.name);
      ASSERT_EQ(r.outcome, Outcome::Converted) << r.reason;
      EXPECT_EQ(Tag(r.output, "track"), "");
      // The number may be probed under either name in a WMA file, so both must be absent.
      EXPECT_EQ(Tag(r.output, "wm/track"), "");
      EXPECT_FALSE(TaglibProperties(r.output).contains("TRACKNUMBER"));
      if (t.format == OutputFormat::Mp3 || t.format == OutputFormat::Mp2) {
        // Looks for the raw frame, so a TRCK holding "0" or an empty text fails here even if a tag
        // reader leaves it out.
        EXPECT_FALSE(Id3v23Texts(r.output).contains("TRCK"));
      }
    }
  }
}

TEST_F(CarryTags, AnOggSourcesFullDateGivesAFourDigitYearAndTheDayWhereItFits) {
  const std::string source = dir_.File("dated.ogg");
  auto args = Tone(440, 44100, 1);
  args.insert(args.end(), {"-c:a", "libvorbis", "-metadata", "date=2024-05-17", "-metadata",
                           "title=T", "-metadata", "artist=A"});
  ASSERT_TRUE(Ffmpeg(args, source));
  const TagTexts cells = CellsOf(source);
  ASSERT_EQ(cells.year, "2024-05-17") << "the design's Ogg reader takes the date whole";
  // The full date sits in the cell itself here, so it must reach the output even when nothing is
  // carried over from the source.
  for (const bool carryOver : {true, false}) {
    for (const Target& t : kTargets) {
      if (t.format == OutputFormat::Wav) continue;
      SCOPED_TRACE(std::string(t.name) + (carryOver ? "" : " unticked"));
      const ConversionResult r =
          Run(source, t, cells, carryOver, std::string(carryOver ? "d-" : "u-") + t.name);
      ASSERT_EQ(r.outcome, Outcome::Converted) << r.reason;
      if (t.format == OutputFormat::Mp3 || t.format == OutputFormat::Mp2) {
        const auto texts = Id3v23Texts(r.output);
        // ID3v2.3 has no frame for a whole date: the year goes into TYER and day and month into
        // TDAT as DDMM. 2024-05-17 is thus split into "2024" and "1705".
        EXPECT_EQ(texts.at("TYER"), "2024");
        EXPECT_EQ(texts.at("TDAT"), "1705");
      }
      EXPECT_EQ(TaglibProperties(r.output)["DATE"], Values({"2024-05-17"}));
      EXPECT_EQ(Tag(r.output, t.format == OutputFormat::Wma ? "wm/year" : "date"), "2024-05-17");
    }
  }
}

TEST_F(CarryTags, AWmaOutputHoldsEachValueOnceAndATrackNumber) {
  const std::string source = FlacSource("source.flac");
  // Index 4 is the WMA row of kTargets.
  const ConversionResult r = Run(source, kTargets[4], CellsOf(source));
  ASSERT_EQ(r.outcome, Outcome::Converted) << r.reason;
  TagLib::ASF::File file(r.output.c_str());
  ASSERT_TRUE(file.isValid());
  for (const auto& [name, attributes] : file.tag()->attributeListMap()) {
    // Two artists still count as one attribute because they are joined into one text. Pictures are
    // the exception, one attribute for each of the two covers.
    EXPECT_EQ(attributes.size(), name == "WM/Picture" ? 2u : 1u) << name.to8Bit(true);
    // Limits the names as well as the counts: a value stored a second time under a name without
    // one of these prefixes would pass the size check but fail here.
    EXPECT_TRUE(name.startsWith("WM/") || name.startsWith("MusicBrainz/")) << name.to8Bit(true);
  }
  EXPECT_EQ(file.tag()->title(), U("Grüße"));
  EXPECT_EQ(file.tag()->copyright(), "Konvertiert mit Sonvia");
  EXPECT_EQ(file.tag()->attribute("WM/TrackNumber").front().toString(), "3");
  EXPECT_EQ(Tag(r.output, "track"), "3");
}

TEST_F(CarryTags, ASourceRemovedWhileItConvertsStillGivesItsTags) {
  // The same file added twice with "delete after converting": the first entry deleted it.
  const std::string source = FlacSource("twice.flac");
  // Builds the conversion directly because Run offers no access to the progress hook. The cells
  // are read here, while the source still exists.
  Conversion c =
      MakeConversion(OutputFormat::Mp3, Usual(), source, dir_.File("twice.mp3"), CellsOf(source));
  ConversionProgress progress;
  // Removes the source's name once a block is done; later calls find nothing to remove. Tags and
  // pictures can then no longer come from opening the path again after the audio, so they must
  // have been secured earlier.
  progress.afterBlock = [&source](std::uint64_t) { ::unlink(source.c_str()); };
  const ConversionResult r = Convert(c, progress, {});
  ASSERT_EQ(r.outcome, Outcome::Converted) << r.reason;
  // Shows that the hook really ran; without it the checks below would prove nothing about a
  // missing source.
  ASSERT_FALSE(fs::exists(source));
  EXPECT_EQ(TaglibProperties(r.output)["COMPOSER"], Values({"Jörg Bach"}));
  EXPECT_EQ(r.tags.pictures, 2);
}

TEST_F(CarryTags, NoRoomForTheTagsFailsTheEntryAndLeavesNothing) {
  const std::string source = dir_.File("cover.flac");
  ASSERT_TRUE(Ffmpeg(Tone(440, 44100, 1), source));
  {
    TagLib::FLAC::File file(source.c_str());
    auto* picture = new TagLib::FLAC::Picture();
    picture->setType(TagLib::FLAC::Picture::FrontCover);
    picture->setMimeType("image/jpeg");
    // At 480 KB the picture alone exceeds the 400 KB file limit set below, so the tag pass has to
    // fail in each format.
    picture->setData(TagLib::ByteVector(480 * 1024, 'x'));
    file.addPicture(picture);
    ASSERT_TRUE(file.save());
  }
  // A folder of its own, because the source lies in the fixture's folder and the check for an
  // empty folder would fail there.
  const std::string out = dir_.File("room");
  fs::create_directory(out);
  for (const Target& t : kTargets) {
    SCOPED_TRACE(t.name);
    // The encoder's output fits (a second of sound is well under 400 KB), the cover does not.
    const auto failed = sonvia::testing::RunInChild(
        [] { sonvia::testing::LimitFileSize(400 * 1024); },
        [&] {
          Conversion c = MakeConversion(t.format, Usual(), source, out + "/room" + t.extension,
                                        {"A", "T", "", "", "", "1"});
          ConversionProgress progress;
          const ConversionResult r = Convert(c, progress, {});
          // Folds outcome, cleanup and reason into one value for the parent to compare, so a
          // failure here does not tell which of the three was wrong.
          return r.outcome == Outcome::Failed && r.incompleteRemoved &&
                 r.reason ==
                     "Die Tags können nicht in die Ausgabedatei geschrieben werden (Datei zu "
                     "groß).";
        });
    EXPECT_EQ(failed, true);
    // Checked after each target, so a leftover is reported under the format that caused it.
    EXPECT_TRUE(fs::is_empty(out)) << "no output and no temporary file";
  }
  EXPECT_TRUE(fs::exists(source));
}

}  // namespace
}  // namespace sonvia::convert::test
