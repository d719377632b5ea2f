// ReplayGain through the batch: loudness measured while converting, track values in the tag
// pass, album values once an album's last entry has ended; read back with TagLib and ffprobe,
// and held against ffmpeg's ebur128 filter and loudgain.
#include <taglib/asffile.h>
#include <taglib/fileref.h>
#include <taglib/mp4file.h>
#include <taglib/tpropertymap.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <thread>

#include "BatchRecorder.h"
#include "CoreFixture.h"
#include "FfmpegTools.h"
#include "MirrorRun.h"
#include "RunProgram.h"

namespace sonvia::convert::test {
namespace {

namespace fs = std::filesystem;
using sonvia::test::Ffmpeg;
using sonvia::test::ReadFile;

std::string Lower(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A loudness key's value in an output as TagLib reads it: the property map, MP4's freeform
// atom in small letters, WMA's attribute of the key's name. Empty when it has none.
std::string TaglibValue(const std::string& path, const std::string& key) {
  if (path.ends_with(".m4a")) {
    TagLib::MP4::File file(path.c_str());
    if (!file.isValid()) return {};
    const TagLib::MP4::Item item = file.tag()->item("----:com.apple.iTunes:" + Lower(key));
    return item.isValid() ? item.toStringList().toString().to8Bit(true) : std::string();
  }
  if (path.ends_with(".wma")) {
    TagLib::ASF::File file(path.c_str());
    if (!file.isValid() || !file.tag()->contains(key)) return {};
    return file.tag()->attribute(key).front().toString().to8Bit(true);
  }
  TagLib::FileRef file(path.c_str());
  if (file.isNull()) return {};
  const TagLib::PropertyMap properties = file.file()->properties();
  return properties.contains(key) ? properties[key].toString().to8Bit(true) : std::string();
}

// ffprobe's value of a tag (format or stream, any letter case).
std::string ProbedValue(const std::string& path, const std::string& key) {
  for (const auto& [name, value] : sonvia::test::Probe(path)) {
    if (Lower(name) == "tag:" + Lower(key)) return value;
  }
  return {};
}

// "-7.23 dB" as -7.23; NAN for no such text.
double Decibels(const std::string& text) {
  if (!text.ends_with(" dB")) return NAN;
  return std::strtod(text.c_str(), nullptr);
}

constexpr double kMinus23Dbfs = 0.0707945784;  // 10^(-23/20)

// The output gain of an Ogg Opus file's header (OpusHead, bytes 16 and 17, little-endian).
int OpusOutputGain(const std::string& path) {
  const sonvia::test::Bytes file = ReadFile(path);
  const std::string head = "OpusHead";
  const auto at = std::search(file.begin(), file.end(), head.begin(), head.end());
  if (file.end() - at < 18) return -1;
  return static_cast<std::int16_t>(at[16] | (at[17] << 8));
}

// A FLAC source of an album: a stereo sine (EBU Tech 3341's first case at 997 Hz, where
// BS.1770 sets its -0.691 dB, measures -23.00 LUFS at -23 dBFS) or any other ffmpeg source,
// with the album's tags and a ReplayGain value of its own.
struct Track {
  std::string source = "aevalsrc=0.0707945784*sin(2*PI*997*t)|0.0707945784*sin(2*PI*997*t)";
  std::string filter = "anull";
  double seconds = 4;
  std::string album = "Ein Album";
  std::string albumArtist = "Die Band";
  int rate = 48000;
};

class ReplayGainTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    out_ = dir_.File("out");
    fs::create_directories(out_);
    options_.encoder = Usual();
    options_.outDir = out_;
    options_.naming.byMask = false;
    options_.replayGain = ReplayGainMode::Album;
    options_.jobs = 4;
  }

  std::string Source(const std::string& name, const Track& t = {}) {
    const std::string path = dir_.File(name);
    fs::create_directories(fs::path(path).parent_path());
    const std::string source = t.source + ":sample_rate=" + std::to_string(t.rate) +
                               ":duration=" + std::to_string(t.seconds);
    EXPECT_TRUE(Ffmpeg({"-f",          "lavfi",
                        "-i",          source,
                        "-af",         t.filter,
                        "-ac",         "2",
                        "-sample_fmt", "s16",
                        "-metadata",   "title=" + fs::path(name).stem().string(),
                        "-metadata",   "artist=Die Band",
                        "-metadata",   "album=" + t.album,
                        "-metadata",   "album_artist=" + t.albumArtist,
                        "-metadata",   "REPLAYGAIN_TRACK_GAIN=-9.99 dB",
                        "-metadata",   "REPLAYGAIN_ALBUM_GAIN=-9.98 dB"},
                       path))
        << path;
    return path;
  }

  // Converts the sources (cells read from them) and waits for the end; onPoll runs before
  // every poll.
  void Run(const std::vector<std::string>& sources,
           const std::function<void(Batch&)>& onPoll = {}) {
    batch_ = std::make_unique<Batch>(options_, recorder_);
    for (const std::string& s : sources)
      batch_->Add({s, {}, std::nullopt});
    batch_->Start();
    recorder_.RunToEnd(*batch_, [&] {
      if (onPoll) onPoll(*batch_);
    });
    ASSERT_TRUE(batch_->Done());
  }
  std::string OutputOf(int entry) { return recorder_.results[entry].output; }

  std::string out_;
  BatchOptions options_;
  Recorder recorder_;
  std::unique_ptr<Batch> batch_;
};

struct FormatCase {
  const char* name;
  OutputFormat format;
};

class EveryOutputTest : public ReplayGainTest, public ::testing::WithParamInterface<FormatCase> {};

// Two tracks of EBU Tech 3341's first case: +5.00 dB for each and for their album, the peak of
// the sine, in place of the sources' own values; the album's values written into the finished
// outputs leave everything else in them as it was.
TEST_P(EveryOutputTest, TheEbuSineGetsPlusFiveDecibelsForTrackAndAlbum) {
  options_.format = GetParam().format;
  Run({Source("a/eins.flac"), Source("a/zwei.flac")});
  ASSERT_EQ(recorder_.albums.size(), 1u);
  const AlbumResult& album = recorder_.albums[0];
  EXPECT_EQ(album.key.album, "Ein Album");
  EXPECT_EQ(album.key.albumArtist, "Die Band");
  EXPECT_EQ(album.tracks, 2);
  ASSERT_TRUE(album.loudness.integratedLufs);
  EXPECT_NEAR(*album.loudness.integratedLufs, -23.0, 0.005);
  ASSERT_EQ(album.outputs.size(), 2u);
  for (int entry = 0; entry < 2; ++entry) {
    SCOPED_TRACE(entry);
    const EntryResult& r = recorder_.results[entry];
    ASSERT_EQ(r.outcome, EntryOutcome::Converted) << r.reason;
    ASSERT_TRUE(r.conversion.loudness && r.conversion.loudness->integratedLufs);
    EXPECT_FALSE(r.conversion.meter) << "the meter is the album's, not the front end's";
    EXPECT_TRUE(album.outputs[entry].written) << album.outputs[entry].reason;
    const std::string& path = r.output;
    if (GetParam().format == OutputFormat::Opus) {
      // Opus's own rules: gains in 1/256 dB relative to -23 LUFS, no peaks, and an output gain
      // of 0 in its header.
      for (const char* key : {"R128_TRACK_GAIN", "R128_ALBUM_GAIN"}) {
        EXPECT_EQ(TaglibValue(path, key), "0") << key;
        EXPECT_EQ(ProbedValue(path, key), "0") << key;
      }
      for (const char* key : {"REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_ALBUM_GAIN",
                              "REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_ALBUM_PEAK"})
        EXPECT_EQ(TaglibValue(path, key), "") << key;
      EXPECT_EQ(OpusOutputGain(path), 0);
    } else {
      // FFmpeg drops a WAV file's ID3v2 chunk where it has read its INFO chunk.
      const bool probed = GetParam().format != OutputFormat::Wav;
      for (const auto& [key, gain] : {std::pair{"REPLAYGAIN_TRACK_GAIN", "+5.00 dB"},
                                      std::pair{"REPLAYGAIN_ALBUM_GAIN", "+5.00 dB"}}) {
        EXPECT_EQ(TaglibValue(path, key), gain) << key;
        if (probed) {
          EXPECT_EQ(ProbedValue(path, key), gain) << key;
        }
      }
      for (const char* key : {"REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_ALBUM_PEAK"}) {
        EXPECT_NEAR(std::strtod(TaglibValue(path, key).c_str(), nullptr), kMinus23Dbfs, 0.0005)
            << key;
        if (probed) {
          EXPECT_EQ(ProbedValue(path, key), TaglibValue(path, key)) << key;
        }
      }
    }
    EXPECT_EQ(ProbedValue(path, "title"), entry == 0 ? "eins" : "zwei");
    EXPECT_EQ(ProbedValue(path, "album"), "Ein Album");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, EveryOutputTest,
    ::testing::Values(FormatCase{"Mp3", OutputFormat::Mp3}, FormatCase{"Wav", OutputFormat::Wav},
                      FormatCase{"Wma", OutputFormat::Wma}, FormatCase{"Ogg", OutputFormat::Ogg},
                      FormatCase{"M4a", OutputFormat::Aac}, FormatCase{"Mp2", OutputFormat::Mp2},
                      FormatCase{"Flac", OutputFormat::Flac},
                      FormatCase{"Opus", OutputFormat::Opus},
                      FormatCase{"Alac", OutputFormat::Alac}),
    [](const auto& p) { return std::string(p.param.name); });

// The number after label in ffmpeg's ebur128 summary.
double SummaryNumber(const std::string& summary, const std::string& section,
                     const std::string& label) {
  const std::size_t start = summary.find(section);
  const std::size_t at = start == std::string::npos ? start : summary.find(label, start);
  return at == std::string::npos ? NAN : std::strtod(summary.c_str() + at + label.size(), nullptr);
}

// Pink noise with a gliding tone that swells and fades: the values in the output are what
// ffmpeg's ebur128 filter measures of the source (it prints one decimal).
TEST_F(ReplayGainTest, AMusicLikeSourceAgreesWithFfmpegsEbur128) {
  options_.format = OutputFormat::Mp3;
  options_.replayGain = ReplayGainMode::Track;
  const std::string source = dir_.File("musik.flac");
  ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "anoisesrc=c=pink:d=10:a=0.25:s=7", "-f", "lavfi", "-i",
                      "aevalsrc=0.4*sin(2*PI*(200+150*t)*t)*(0.6+0.4*sin(2*PI*0.3*t)):d=10",
                      "-filter_complex", "[0][1]amix=inputs=2:normalize=0,volume=-4dB", "-ac", "2",
                      "-ar", "44100", "-sample_fmt", "s16"},
                     source));
  Run({source});
  ASSERT_EQ(recorder_.results[0].outcome, EntryOutcome::Converted);
  EXPECT_TRUE(recorder_.albums.empty()) << "no album values when only tracks are asked for";
  const std::string output = OutputOf(0);

  const sonvia::test::RunResult r = sonvia::test::RunProgram(
      "ffmpeg",
      {"-hide_banner", "-nostats", "-i", source, "-af", "ebur128=peak=true", "-f", "null", "-"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string summary = r.err.substr(r.err.rfind("Summary:"));
  const double lufs = SummaryNumber(summary, "Integrated loudness:", "I:");
  const double peakDb = SummaryNumber(summary, "True peak:", "Peak:");
  EXPECT_NEAR(Decibels(TaglibValue(output, "REPLAYGAIN_TRACK_GAIN")), -18 - lufs, 0.15) << summary;
  const double peak = std::strtod(TaglibValue(output, "REPLAYGAIN_TRACK_PEAK").c_str(), nullptr);
  EXPECT_NEAR(20 * std::log10(peak), peakDb, 0.15) << summary;
  EXPECT_EQ(TaglibValue(output, "REPLAYGAIN_ALBUM_GAIN"), "") << "the source's is left out";
}

// loudgain -a -O: a line per file, then the album's; its Gain column ("-3.21 dB") and its
// True_Peak column.
struct LoudgainLine {
  double gain;
  double peak;
};
std::vector<LoudgainLine> Loudgain(const std::vector<std::string>& files) {
  std::vector<std::string> args{"-a", "-q", "-O"};
  args.insert(args.end(), files.begin(), files.end());
  const sonvia::test::RunResult r = sonvia::test::RunProgram("loudgain", args);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<LoudgainLine> lines;
  std::istringstream rows(r.out);
  for (std::string row; std::getline(rows, row);) {
    std::vector<std::string> cells;
    std::istringstream columns(row);
    for (std::string cell; std::getline(columns, cell, '\t');)
      cells.push_back(cell);
    if (cells.size() < 9 || cells[0] == "File") continue;
    lines.push_back(
        {std::strtod(cells[8].c_str(), nullptr), std::strtod(cells[3].c_str(), nullptr)});
  }
  return lines;
}

// Three tracks at different levels, rates and lengths: one album gain for all three, as
// loudgain gives it for the same sources, and each track's own.
TEST_F(ReplayGainTest, AnAlbumOfThreeAgreesWithLoudgain) {
  options_.format = OutputFormat::Ogg;
  const std::vector<std::string> sources = {
      Source("album/1.flac", {"anoisesrc=c=pink:a=0.5:seed=1", "volume=-3dB", 6}),
      Source("album/2.flac", {"aevalsrc=0.3*sin(2*PI*440*t)|0.2*sin(2*PI*660*t)", "volume=-12dB", 4,
                              "Ein Album", "Die Band", 44100}),
      Source("album/3.flac", {"anoisesrc=c=brown:a=0.9:seed=3", "volume=-20dB", 9}),
  };
  Run(sources);
  const std::vector<LoudgainLine> expected = Loudgain(sources);
  ASSERT_EQ(expected.size(), 4u);
  ASSERT_EQ(recorder_.albums.size(), 1u);
  EXPECT_EQ(recorder_.albums[0].tracks, 3);
  const std::string albumGain = TaglibValue(OutputOf(0), "REPLAYGAIN_ALBUM_GAIN");
  EXPECT_NEAR(Decibels(albumGain), expected[3].gain, 0.1);
  EXPECT_NEAR(std::strtod(TaglibValue(OutputOf(0), "REPLAYGAIN_ALBUM_PEAK").c_str(), nullptr),
              expected[3].peak, 0.00001);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(TaglibValue(OutputOf(i), "REPLAYGAIN_ALBUM_GAIN"), albumGain);
    EXPECT_NEAR(Decibels(TaglibValue(OutputOf(i), "REPLAYGAIN_TRACK_GAIN")), expected[i].gain, 0.1);
  }

  // Into Opus by its own rules: whole numbers of 1/256 dB, 5 dB below ReplayGain's (-23 LUFS
  // against -18).
  options_.format = OutputFormat::Opus;
  recorder_.Reset();
  Run(sources);
  const auto q78 = [](const std::string& text) {
    std::size_t used = 0;
    const int value = std::stoi(text, &used);
    EXPECT_EQ(used, text.size()) << text;
    return value / 256.0;
  };
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(q78(TaglibValue(OutputOf(i), "R128_TRACK_GAIN")), expected[i].gain - 5, 0.1);
    EXPECT_NEAR(q78(TaglibValue(OutputOf(i), "R128_ALBUM_GAIN")), expected[3].gain - 5, 0.1);
  }
}

// Album cell, album artist and source folder make an album; a track without an album cell, or
// one that failed, belongs to none.
TEST_F(ReplayGainTest, AnAlbumIsItsFolderAlbumAndAlbumArtist) {
  options_.format = OutputFormat::Wav;
  fs::create_directories(dir_.File("x"));
  ASSERT_TRUE(sonvia::test::WriteFile(dir_.File("x/kaputt.wav"), "RIFF? nein"));
  Run({Source("x/1.flac"), Source("x/2.flac", {.albumArtist = "Andere"}), Source("y/3.flac"),
       Source("x/4.flac", {.album = ""}), dir_.File("x/kaputt.wav"), Source("x/5.flac")});
  ASSERT_EQ(recorder_.results[4].outcome, EntryOutcome::Failed);
  std::map<std::string, std::vector<int>> albums;
  for (const AlbumResult& album : recorder_.albums) {
    for (const AlbumResult::Output& o : album.outputs)
      albums[fs::path(album.key.folder).filename().string() + "|" + album.key.albumArtist]
          .push_back(o.entry);
  }
  EXPECT_EQ(albums, (std::map<std::string, std::vector<int>>{
                        {"x|Andere", {1}}, {"x|Die Band", {0, 5}}, {"y|Die Band", {2}}}));
  EXPECT_EQ(TaglibValue(OutputOf(3), "REPLAYGAIN_ALBUM_GAIN"), "");
  EXPECT_EQ(TaglibValue(OutputOf(3), "REPLAYGAIN_TRACK_GAIN"), "+5.00 dB");
}

// Holds the entry at its first block until released (at most half a minute).
void HoldUntil(const std::atomic<bool>& released) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!released && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// Four at once, the first held until the others have ended: the album's values come after its
// last entry, whichever that is, and go into all four.
TEST_F(ReplayGainTest, TheAlbumIsWrittenAfterItsLastEntryWhateverOrderTheyEndIn) {
  options_.format = OutputFormat::Mp3;
  std::atomic<bool> released{false};
  options_.afterBlock = [&](int entry, std::uint64_t) {
    if (entry == 0) HoldUntil(released);
  };
  std::vector<std::string> withoutAlbum;
  Run({Source("a/1.flac"), Source("a/2.flac"), Source("a/3.flac"), Source("a/4.flac")},
      [&](Batch&) {
        if (released || recorder_.ended.size() < 3) return;
        for (int entry = 1; entry < 4; ++entry) {
          if (TaglibValue(OutputOf(entry), "REPLAYGAIN_ALBUM_GAIN").empty())
            withoutAlbum.push_back(OutputOf(entry));
        }
        EXPECT_TRUE(recorder_.albums.empty());
        released = true;
      });
  EXPECT_EQ(withoutAlbum.size(), 3u);
  EXPECT_EQ(recorder_.ended.back(), 0);
  ASSERT_EQ(recorder_.albums.size(), 1u);
  EXPECT_EQ(recorder_.endedBeforeAlbums[0], 4);
  ASSERT_EQ(recorder_.albums[0].outputs.size(), 4u);
  for (int entry = 0; entry < 4; ++entry) {
    EXPECT_EQ(recorder_.albums[0].outputs[entry].entry, entry);
    EXPECT_EQ(TaglibValue(OutputOf(entry), "REPLAYGAIN_ALBUM_GAIN"), "+5.00 dB") << entry;
  }
}

// A cancel while the album's last track is converted: its other outputs keep their track
// values and get no album values.
TEST_F(ReplayGainTest, ABatchCancelledMidAlbumWritesNoAlbumValues) {
  options_.format = OutputFormat::Ogg;
  options_.afterWrite = [](int entry, const std::stop_token& stop) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (entry == 2 && !stop.stop_requested() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  };
  Run({Source("a/1.flac"), Source("a/2.flac"), Source("a/3.flac")}, [&](Batch& batch) {
    if (recorder_.ended.size() == 2 && !batch.Cancelling()) batch.Cancel();
  });
  EXPECT_TRUE(recorder_.albums.empty());
  EXPECT_EQ(recorder_.results[2].outcome, EntryOutcome::Cancelled);
  for (int entry = 0; entry < 2; ++entry) {
    ASSERT_EQ(recorder_.results[entry].outcome, EntryOutcome::Converted);
    EXPECT_EQ(TaglibValue(OutputOf(entry), "REPLAYGAIN_TRACK_GAIN"), "+5.00 dB");
    EXPECT_EQ(TaglibValue(OutputOf(entry), "REPLAYGAIN_ALBUM_GAIN"), "");
  }
}

// An output replaced by another program before its album is complete keeps the other
// program's file; the failure is the album's, and the conversion still counts as converted.
TEST_F(ReplayGainTest, AnOutputReplacedMeanwhileIsLeftAloneAndNamed) {
  options_.format = OutputFormat::Wav;
  std::atomic<bool> released{false};
  options_.afterBlock = [&](int entry, std::uint64_t) {
    if (entry == 1) HoldUntil(released);
  };
  sonvia::test::Bytes theirs;
  Run({Source("a/1.flac"), Source("a/2.flac")}, [&](Batch&) {
    if (released || recorder_.ended.size() < 1) return;
    const std::string output = OutputOf(0);
    fs::copy_file(output, output + ".neu");
    fs::rename(output + ".neu", output);
    theirs = ReadFile(output);
    released = true;
  });
  ASSERT_EQ(recorder_.albums.size(), 1u);
  const AlbumResult& album = recorder_.albums[0];
  ASSERT_EQ(album.outputs.size(), 2u);
  EXPECT_TRUE(album.failed());
  EXPECT_FALSE(album.outputs[0].written);
  EXPECT_EQ(album.outputs[0].reason,
            "Die Ausgabedatei ist inzwischen ersetzt, verschoben oder gelöscht worden.");
  EXPECT_EQ(ReadFile(OutputOf(0)), theirs);
  EXPECT_TRUE(album.outputs[1].written);
  EXPECT_EQ(TaglibValue(OutputOf(1), "REPLAYGAIN_ALBUM_GAIN"), "+5.00 dB");
  EXPECT_EQ(recorder_.results[0].outcome, EntryOutcome::Converted);
  EXPECT_EQ(batch_->Summary().failed, 0);
  // Nothing of the album's copies is left beside the outputs.
  for (const auto& e : fs::directory_iterator(out_))
    EXPECT_FALSE(e.path().filename().string().starts_with(".sonvia-")) << e.path();
}

// Not computing, the sources' values are carried as they are; computing, the measured ones
// take their place, with or without carry-over (a WAV output then gets them alone).
TEST_F(ReplayGainTest, MeasuredValuesReplaceTheSourcesAndOffCarriesThem) {
  const std::string source = Source("a/1.flac");
  struct Case {
    ReplayGainMode mode;
    OutputFormat format;
    bool carryOver;
    const char* trackGain;
    const char* albumGain;
    const char* title;
  };
  for (const Case& c :
       {Case{ReplayGainMode::Off, OutputFormat::Mp3, true, "-9.99 dB", "-9.98 dB", "1"},
        Case{ReplayGainMode::Track, OutputFormat::Mp3, true, "+5.00 dB", "", "1"},
        Case{ReplayGainMode::Track, OutputFormat::Ogg, false, "+5.00 dB", "", "1"},
        Case{ReplayGainMode::Track, OutputFormat::Wav, false, "+5.00 dB", "", ""},
        Case{ReplayGainMode::Off, OutputFormat::Wav, false, "", "", ""},
        Case{ReplayGainMode::Track, OutputFormat::Opus, true, "", "", "1"}}) {
    SCOPED_TRACE(static_cast<int>(c.mode) * 10 + static_cast<int>(c.format));
    options_.replayGain = c.mode;
    options_.format = c.format;
    options_.carryOverTags = c.carryOver;
    recorder_.Reset();
    Run({source});
    ASSERT_EQ(recorder_.results[0].outcome, EntryOutcome::Converted);
    const std::string output = OutputOf(0);
    EXPECT_EQ(TaglibValue(output, "REPLAYGAIN_TRACK_GAIN"), c.trackGain);
    EXPECT_EQ(TaglibValue(output, "R128_TRACK_GAIN"), c.format == OutputFormat::Opus ? "0" : "");
    EXPECT_EQ(TaglibValue(output, "REPLAYGAIN_ALBUM_GAIN"), c.albumGain);
    EXPECT_EQ(ProbedValue(output, "title"), c.title);
    EXPECT_EQ(recorder_.results[0].conversion.loudness.has_value(), c.mode != ReplayGainMode::Off);
    fs::remove(output);
  }
}

namespace mirror {

// A mirror run's events, kept.
class MirrorRecorder : public MirrorFrontEnd {
 public:
  void Note(const std::string& text) override { notes.push_back(text); }
  void FewTags(int) override {}
  void Started(int, const std::string&) override {}
  void Ended(int item, const MirrorItemResult& result) override { ended[item] = result; }
  void AlbumEnded(const AlbumResult& album) override { albums.push_back(album); }
  void Wake() override {}

  std::vector<std::string> notes;
  std::map<int, MirrorItemResult> ended;
  std::vector<AlbumResult> albums;
};

}  // namespace mirror

// A mirror measures an album only when one of its tracks is converted again, and then over all
// of its tracks: those not converted again get the album's new values too, and the record takes
// their outputs as its own, so that the next run has nothing to do.
TEST_F(ReplayGainTest, AMirrorMeasuresAnAlbumAgainWhenATrackIsConvertedAgain) {
  const std::string library = dir_.File("lib");
  const std::string mirrorFolder = dir_.File("spiegel");
  fs::create_directories(mirrorFolder);
  const auto track = [&](const std::string& name, const char* volume) {
    const std::string made = Source(name, {"anoisesrc=c=pink:a=0.5:seed=2", volume, 4});
    fs::create_directories(library + "/A");
    fs::rename(made, library + "/A/" + fs::path(name).filename().string());
  };
  track("m/1.flac", "volume=-3dB");
  track("m/2.flac", "volume=-12dB");
  track("m/3.flac", "volume=-20dB");
  MirrorRunOptions o;
  o.batch = options_;
  o.batch.format = OutputFormat::Flac;
  o.batch.outDir = mirrorFolder;
  o.batch.keepTree = true;
  o.library = library;
  const auto run = [&](mirror::MirrorRecorder& events) {
    MirrorRun r(o, events);
    ASSERT_TRUE(r.Prepare()) << r.error();
    r.Start();
    while (!r.Done()) {
      r.Poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(r.Summary().items.failed, 0);
    for (const auto& [item, result] : events.ended)
      EXPECT_EQ(result.entry.reason, "") << item;
    EXPECT_TRUE(r.Summary().leftAlone.empty());
    EXPECT_TRUE(events.notes.empty()) << events.notes.front();
  };
  const std::vector<std::string> outputs = {mirrorFolder + "/A/1.flac", mirrorFolder + "/A/2.flac",
                                            mirrorFolder + "/A/3.flac"};
  const auto albumGains = [&] {
    std::vector<std::string> gains;
    for (const std::string& output : outputs)
      gains.push_back(TaglibValue(output, "REPLAYGAIN_ALBUM_GAIN"));
    return gains;
  };

  mirror::MirrorRecorder first;
  run(first);
  ASSERT_EQ(first.albums.size(), 1u);
  EXPECT_EQ(first.albums[0].tracks, 3);
  const std::vector<std::string> before = albumGains();
  EXPECT_NE(before[0], "");
  EXPECT_EQ(before, std::vector<std::string>(3, before[0]));

  // Nothing changed: nothing measured, nothing written, nothing taken for a user's change.
  const auto unchanged = sonvia::test::ReadFile(outputs[0]);
  mirror::MirrorRecorder second;
  run(second);
  EXPECT_TRUE(second.albums.empty());
  for (const auto& [item, result] : second.ended)
    EXPECT_EQ(result.done, MirrorActionKind::Skip) << item;
  EXPECT_EQ(sonvia::test::ReadFile(outputs[0]), unchanged);

  // A new title: the output is retagged and keeps its measured values, not the source's own.
  const std::string trackOne = TaglibValue(outputs[0], "REPLAYGAIN_TRACK_GAIN");
  {
    TagLib::FileRef source((library + "/A/1.flac").c_str());
    source.tag()->setTitle("Eins neu");
    ASSERT_TRUE(source.save());
  }
  mirror::MirrorRecorder retagged;
  run(retagged);
  EXPECT_EQ(retagged.ended[0].done, MirrorActionKind::Retag);
  EXPECT_TRUE(retagged.albums.empty());
  EXPECT_EQ(TaglibValue(outputs[0], "TITLE"), "Eins neu");
  EXPECT_EQ(TaglibValue(outputs[0], "REPLAYGAIN_TRACK_GAIN"), trackOne);
  EXPECT_EQ(albumGains(), before);

  // The quietest track made loud: it alone is converted, the album measured over all three.
  track("m/2.flac", "volume=-1dB");
  mirror::MirrorRecorder third;
  run(third);
  int converted = 0;
  for (const auto& [item, result] : third.ended)
    converted += result.done == MirrorActionKind::Reconvert;
  EXPECT_EQ(converted, 1);
  ASSERT_EQ(third.albums.size(), 1u);
  EXPECT_EQ(third.albums[0].tracks, 3);
  EXPECT_FALSE(third.albums[0].failed());
  const std::vector<std::string> after = albumGains();
  EXPECT_EQ(after, std::vector<std::string>(3, after[0]));
  EXPECT_NE(after[0], before[0]);
  const std::vector<LoudgainLine> expected = Loudgain(outputs);
  ASSERT_EQ(expected.size(), 4u);
  EXPECT_NEAR(Decibels(after[0]), expected[3].gain, 0.1);
  EXPECT_EQ(TaglibValue(outputs[0], "REPLAYGAIN_TRACK_GAIN"), trackOne);

  mirror::MirrorRecorder fourth;
  run(fourth);
  EXPECT_TRUE(fourth.albums.empty());
  for (const auto& [item, result] : fourth.ended)
    EXPECT_EQ(result.done, MirrorActionKind::Skip) << item;
}

}  // namespace
}  // namespace sonvia::convert::test
