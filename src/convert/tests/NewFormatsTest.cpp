// FLAC, ALAC and Opus through the conversion core: lossless outputs hold exactly the source's
// samples and are checked before they get their names; Opus keeps the length and bitrate;
// tags and cover arrive in all three.
#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

#include <filesystem>
#include <fstream>

#include "CarriedTags.h"
#include "Convert.h"
#include "CoreFixture.h"
#include "FfmpegTools.h"
#include "RunProgram.h"

namespace sonvia::convert::test {
namespace {

namespace fs = std::filesystem;
using sonvia::test::ChannelTones;
using sonvia::test::Ffmpeg;
using sonvia::test::FfmpegPcm;
using sonvia::test::Probe;

// In the order artist, title, album, genre, year, track. The umlauts and ß show whether the text
// stays UTF-8 on its way into each container.
const TagTexts kTags{"Künstlerin", "Grüße", "Straße", "Rock", "2006", "3"};

// Puts output options behind a list of input options, the order in which the ffmpeg tool reads
// them. Both lists are taken by value, so the callers' lists stay as they are.
std::vector<std::string> With(std::vector<std::string> input, std::vector<std::string> more) {
  input.insert(input.end(), more.begin(), more.end());
  return input;
}

// The first audio stream's field of ffprobe ("bits_per_raw_sample", "sample_fmt").
std::string StreamField(const std::string& path, const std::string& field) {
  // The output options leave just the value on its line. Without a line break, find gives npos and
  // the whole text is returned.
  const auto r =
      sonvia::test::RunProgram("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                           "stream=" + field, "-of", "default=nw=1:nk=1", path});
  return r.out.substr(0, r.out.find('\n'));
}

// Sorted because a directory is listed in no fixed order, and the results are compared with a
// fixed list.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Makes sources with the ffmpeg tool in the test's own folder and sends them through Convert. Each
// conversion gets kTags, so a test can expect the same texts in any output.
class NewFormats : public CoreTest {
 protected:
  std::string Source(const std::string& name, const std::vector<std::string>& args) {
    const std::string path = dir_.File(name);
    // EXPECT and not ASSERT, since ASSERT returns without a value and cannot stand in a function
    // that returns one.
    EXPECT_TRUE(Ffmpeg(args, path)) << name;
    return path;
  }
  ConversionResult Run(OutputFormat format, const std::string& source, const std::string& output,
                       EncoderSettings settings = Usual(),
                       std::function<void(const std::string&)> beforeCheck = {}) {
    ConversionProgress progress;
    // The hook gets the path of the written output before that output is checked, so a test can
    // damage it in between.
    progress.beforeCheck = std::move(beforeCheck);
    Conversion c = MakeConversion(format, settings, source, output, kTags);
    c.decoderThreads = 1;  // FFmpeg's frame threads race inside it, which the sanitizer watches
    return Convert(c, progress, {});
  }
};

// One source with the properties its lossless output must keep. The make field holds the ffmpeg
// arguments and file the name they write to.
struct LosslessCase {
  const char* name;
  const char* file;
  std::vector<std::string> make;
  const char* pcm;  // the ffmpeg tool's format that holds every bit of the source
  const char* bits;
  int channels;
  int rate;
};
// GoogleTest finds this by its name and prints the case's name on a failure instead of the bytes
// of the struct.
void PrintTo(const LosslessCase& c, std::ostream* os) {
  *os << c.name;
}

// Covers mono, stereo and six channels in 16 and 24 bits. FFmpeg has no 24-bit sample format, so
// the 24-bit FLAC is made from s32 and still has to report 24 bits. The pcm format must be as wide
// as the source, or the comparison would miss its lowest bits.
const LosslessCase kLosslessSources[] = {
    {"Mono16Wav", "m.wav", With(ChannelTones(1, 22050, 1), {"-c:a", "pcm_s16le"}), "s16le", "16", 1,
     22050},
    {"Stereo16Wav", "s.wav", With(ChannelTones(2, 44100, 1), {"-c:a", "pcm_s16le"}), "s16le", "16",
     2, 44100},
    {"Stereo24Flac96k", "s24.flac",
     With(ChannelTones(2, 96000, 1), {"-c:a", "flac", "-sample_fmt", "s32"}), "s24le", "24", 2,
     96000},
    {"FivePointOne16Flac", "six.flac",
     With(ChannelTones(6, 44100, 1), {"-c:a", "flac", "-sample_fmt", "s16"}), "s16le", "16", 6,
     44100},
    {"FivePointOne24Wav", "six24.wav", With(ChannelTones(6, 48000, 1), {"-c:a", "pcm_s24le"}),
     "s24le", "24", 6, 48000},
};

// The bool picks the output: true for ALAC, false for FLAC.
class LosslessOutput : public NewFormats,
                       public ::testing::WithParamInterface<std::tuple<LosslessCase, bool>> {};

// Decodes source and output with the ffmpeg tool, outside the code under test, and compares the
// raw samples. Channels, rate and depth are checked separately, because raw samples do not carry
// them.
TEST_P(LosslessOutput, DecodesToExactlyTheSourcesSamplesAtItsRateAndDepth) {
  const auto& [c, alac] = GetParam();
  const std::string source = Source(c.file, c.make);
  const std::string output = dir_.File(alac ? "out.m4a" : "out.flac");
  const ConversionResult result =
      Run(alac ? OutputFormat::Alac : OutputFormat::Flac, source, output);
  ASSERT_EQ(result.outcome, Outcome::Converted) << result.reason;
  EXPECT_EQ(Probe(output)["codec_name"], alac ? "alac" : "flac");
  EXPECT_EQ(Probe(output)["channels"], std::to_string(c.channels));
  EXPECT_EQ(Probe(output)["sample_rate"], std::to_string(c.rate));
  EXPECT_EQ(StreamField(output, "bits_per_raw_sample"), c.bits);
  // Compared inside EXPECT_TRUE so that a failure prints one sentence and not the samples of both
  // files.
  EXPECT_TRUE(FfmpegPcm(output, c.pcm) == FfmpegPcm(source, c.pcm)) << "the samples differ";
}

// Five sources times two formats give ten tests.
INSTANTIATE_TEST_SUITE_P(Sources, LosslessOutput,
                         ::testing::Combine(::testing::ValuesIn(kLosslessSources),
                                            ::testing::Bool()),
                         [](const auto& p) {
                           // Yields names like "Mono16WavToAlac". GoogleTest needs them unique and
                           // without spaces or punctuation.
                           return std::string(std::get<0>(p.param).name) +
                                  (std::get<1>(p.param) ? "ToAlac" : "ToFlac");
                         });

// A decoded MP3 has no bit depth of its own to keep, so the lossless outputs settle on 16 bits.
TEST_F(NewFormats, ALossySourceBecomesDithered16BitLossless) {
  const std::string source =
      Source("a.mp3", With(ChannelTones(2, 44100, 1), {"-c:a", "libmp3lame"}));
  for (const auto& [format, name] :
       {std::pair{OutputFormat::Flac, "a.flac"}, std::pair{OutputFormat::Alac, "a.m4a"}}) {
    const ConversionResult result = Run(format, source, dir_.File(name));
    ASSERT_EQ(result.outcome, Outcome::Converted) << result.reason;
    EXPECT_EQ(StreamField(dir_.File(name), "bits_per_raw_sample"), "16");
    // The tool's s16 samples of the source are made without asking for dither, so an output equal
    // to them would have been rounded without it too.
    EXPECT_TRUE(FfmpegPcm(dir_.File(name), "s16le") != FfmpegPcm(source, "s16le"))
        << "not dithered";
  }
}

// The byte at offset of the file, inverted.
void FlipByte(const std::string& path, std::uintmax_t offset) {
  // Opening for reading as well as writing keeps the rest of the file; writing alone would empty
  // it.
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekg(static_cast<std::streamoff>(offset));
  // The XOR turns each bit over, so the byte is sure to change: 0x5A becomes 0xA5. The offset has
  // to lie inside the file.
  const char byte = static_cast<char>(file.get() ^ 0xFF);
  // Reading moved the position on by one, and a file stream needs a seek between reading and
  // writing anyway.
  file.seekp(static_cast<std::streamoff>(offset));
  file.put(byte);
}

// Damages the finished output just before its check and expects the conversion to fail with the
// matching reason, leaving only the source in the folder.
TEST_F(NewFormats, ACorruptedLosslessOutputFailsAndNothingGetsItsName) {
  const std::string source =
      Source("s.wav", With(ChannelTones(2, 44100, 2), {"-c:a", "pcm_s16le"}));
  struct Damage {
    OutputFormat format;
    const char* output;
    bool streamInfoMd5;  // FLAC: the MD5 in the stream info rather than a byte of sound
    const char* reason;
  };
  // A changed byte of sound shows in the comparison with the source. A changed MD5 leaves the
  // sound intact, so only the comparison of the checksum can find it, and only FLAC has that case
  // here.
  const Damage damages[] = {
      {OutputFormat::Flac, "out.flac", false, "nicht genau die Samples der Quelldatei"},
      {OutputFormat::Flac, "out.flac", true, "MD5-Prüfsumme"},
      {OutputFormat::Alac, "out.m4a", false, "nicht genau die Samples der Quelldatei"},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(std::string(d.output) + (d.streamInfoMd5 ? " MD5" : ""));
    std::string checked;
    const ConversionResult result =
        Run(d.format, source, dir_.File(d.output), Usual(), [&](const std::string& path) {
          checked = path;
          // Byte 30 lies inside the stream info's MD5: the marker and block header take 8 bytes,
          // and the MD5 fills the last 16 of the 34 that follow, bytes 26 to 41. Two thirds into
          // the file is well past the headers, in the sound.
          FlipByte(path, d.streamInfoMd5 ? 30 : fs::file_size(path) * 2 / 3);
        });
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_NE(result.reason.find(d.reason), std::string::npos) << result.reason;
    EXPECT_TRUE(result.incompleteRemoved);
    EXPECT_NE(checked, dir_.File(d.output)) << "checked under its temporary name";
    // Neither the temporary nor the final file may remain. This also gives the next round a clean
    // folder, as two rounds use the name out.flac.
    EXPECT_EQ(FilesIn(dir_.path()), std::vector<std::string>{"s.wav"});
  }
}

// Two MP3s of different rates one after the other: the decoder's rate changes mid-stream.
TEST_F(NewFormats, ASourceThatChangesItsFormatMidStreamFailsLosslessOutputs) {
  // Written without a Xing header and ID3 tag, so each file is bare MP3 frames. Joined, they read
  // as one stream, with no header in front that gives the length of the first part alone.
  const std::string a =
      Source("a.mp3", With(sonvia::test::Tone(440, 44100, 1),
                           {"-c:a", "libmp3lame", "-write_xing", "0", "-id3v2_version", "0"}));
  const std::string b =
      Source("b.mp3", With(sonvia::test::Tone(440, 32000, 1),
                           {"-c:a", "libmp3lame", "-write_xing", "0", "-id3v2_version", "0"}));
  const std::string source = dir_.File("ab.mp3");
  ASSERT_TRUE(
      sonvia::test::WriteFile(source, sonvia::test::ReadText(a) + sonvia::test::ReadText(b)));
  for (const auto& [format, name] :
       {std::pair{OutputFormat::Flac, "ab.flac"}, std::pair{OutputFormat::Alac, "ab.m4a"}}) {
    const ConversionResult result = Run(format, source, dir_.File(name));
    EXPECT_EQ(result.outcome, Outcome::Failed);
    // The reason is checked as well, so that a failure from some other cause does not pass for
    // this one.
    EXPECT_NE(result.reason.find("ändert ihr Format mitten im Stück"), std::string::npos)
        << result.reason;
    EXPECT_FALSE(fs::exists(dir_.File(name)));
  }
  // A lossy output takes the sound at one rate, as the six formats do.
  const ConversionResult opus = Run(OutputFormat::Opus, source, dir_.File("ab.opus"));
  EXPECT_EQ(opus.outcome, Outcome::Converted) << opus.reason;
}

TEST_F(NewFormats, MoreThanEightChannelsAreMixedToStereoAndEveryRateReachesOpusAt48k) {
  std::string exprs;
  // Builds one expression per channel, joined by "|", with tones from 300 Hz for the first to 750
  // Hz for the tenth. At an amplitude of 0.1 even the sum of all ten stays within full scale.
  for (int c = 0; c < 10; ++c)
    exprs +=
        (c > 0 ? "|" : "") + std::string("0.1*sin(") + std::to_string(300 + 50 * c) + "*2*PI*t)";
  const std::string ten =
      Source("ten.wav", {"-f", "lavfi", "-i", "aevalsrc=exprs=" + exprs + ":s=44100:d=1"});
  // Makes sure that the source really has ten channels, or the mix to stereo would not be tested.
  ASSERT_EQ(Probe(ten)["channels"], "10");
  for (const auto& [format, name] :
       {std::pair{OutputFormat::Flac, "ten.flac"}, std::pair{OutputFormat::Opus, "ten.opus"}}) {
    const ConversionResult result = Run(format, ten, dir_.File(name));
    ASSERT_EQ(result.outcome, Outcome::Converted) << result.reason;
    EXPECT_EQ(Probe(dir_.File(name))["channels"], "2");
  }
  const std::string mono = Source("m.wav", With(ChannelTones(1, 22050, 1), {"-c:a", "pcm_s16le"}));
  const ConversionResult result = Run(OutputFormat::Opus, mono, dir_.File("m.opus"));
  ASSERT_EQ(result.outcome, Outcome::Converted) << result.reason;
  EXPECT_EQ(Probe(dir_.File("m.opus"))["sample_rate"], "48000");
  // One second at 48000 Hz in one channel with 2 bytes a sample makes 96000 bytes, so the length
  // holds and mono stays mono.
  EXPECT_EQ(FfmpegPcm(dir_.File("m.opus"), "s16le").size(), 48000u * 2);
}

// One rate mode with its target. The margin is a fraction of the bitrate: 128 with 0.25 allows 96
// to 160 kbit/s, 64 with 0.05 allows 60.8 to 67.2.
struct OpusCase {
  const char* name;
  int mode;
  int kbps;
  double margin;  // of the bitrate
};
void PrintTo(const OpusCase& c, std::ostream* os) {
  *os << c.name;
}

class OpusOutput : public NewFormats, public ::testing::WithParamInterface<OpusCase> {};

// The source runs at 44.1 kHz, so its sound is resampled, and the length has to be right to the
// sample afterwards. A pre-skip left in or an end cut short would change the size.
TEST_P(OpusOutput, KeepsTheSourcesLengthAfterThePreSkipAndItsBitrate) {
  const OpusCase& c = GetParam();
  const std::string source =
      Source("s.flac", With(ChannelTones(2, 44100, 3), {"-c:a", "flac", "-sample_fmt", "s32"}));
  EncoderSettings settings = Usual();
  settings.rgOpusMode = c.mode;
  settings.seOpusBitrate = c.kbps;
  const std::string output = dir_.File("out.opus");
  const ConversionResult result = Run(OutputFormat::Opus, source, output, settings);
  ASSERT_EQ(result.outcome, Outcome::Converted) << result.reason;
  EXPECT_EQ(Probe(output)["codec_name"], "opus");
  // Three seconds at 44.1 kHz are 144000 samples at 48 kHz once the pre-skip is dropped.
  EXPECT_EQ(FfmpegPcm(output, "s16le").size(), 144000u * 2 * 2);
  // Bytes to kilobits per second over the three seconds: 48000 bytes would give 128. The whole
  // file is counted, so the container and tags weigh in, which the margins have to cover.
  const double kbps = static_cast<double>(fs::file_size(output)) * 8 / 3 / 1000;
  EXPECT_NEAR(kbps, c.kbps, c.kbps * c.margin);
}

// The margin narrows as the mode leaves the encoder less freedom: widest for variable, tightest
// for constant bitrate.
INSTANTIATE_TEST_SUITE_P(Modes, OpusOutput,
                         ::testing::Values(OpusCase{"Vbr128", 0, 128, 0.25},
                                           OpusCase{"Cvbr96", 1, 96, 0.1},
                                           OpusCase{"Cbr64", 2, 64, 0.05}),
                         [](const auto& p) { return std::string(p.param.name); });

// The tags come from two places: the six texts from kTags, and album artist, composer and cover
// from the source file. All must arrive in each container.
TEST_F(NewFormats, TheSixCellsAndTheCoverArriveInAllThree) {
  const std::string cover = dir_.File("cover.png");
  ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=16x16", "-frames:v", "1"}, cover));
  // Both inputs are mapped by hand so that sound and picture end up in the file, and attached_pic
  // marks the picture as a cover rather than a video. The cover is encoded as PNG again here, so
  // the comparison of bytes below relies on ffmpeg writing the same picture the same way twice.
  const std::string source = Source("tagged.flac", {"-f",
                                                    "lavfi",
                                                    "-i",
                                                    "sine=d=1",
                                                    "-i",
                                                    cover,
                                                    "-map",
                                                    "0",
                                                    "-map",
                                                    "1",
                                                    "-c:a",
                                                    "flac",
                                                    "-c:v",
                                                    "png",
                                                    "-disposition:v",
                                                    "attached_pic",
                                                    "-metadata",
                                                    "album_artist=Die Band",
                                                    "-metadata",
                                                    "composer=Komponistin"});
  for (const auto& [format, name] :
       {std::pair{OutputFormat::Flac, "t.flac"}, std::pair{OutputFormat::Opus, "t.opus"},
        std::pair{OutputFormat::Alac, "t.m4a"}}) {
    SCOPED_TRACE(name);
    const std::string output = dir_.File(name);
    const ConversionResult result = Run(format, source, output);
    ASSERT_EQ(result.outcome, Outcome::Converted) << result.reason;
    // The second argument tells TagLib not to read the audio properties, as only the tags are
    // needed.
    const TagLib::FileRef file(output.c_str(), false);
    ASSERT_FALSE(file.isNull());
    const TagLib::PropertyMap properties = file.file()->properties();
    const std::pair<const char*, const char*> expected[] = {
        {"ARTIST", "Künstlerin"},    {"TITLE", "Grüße"},         {"ALBUM", "Straße"},
        {"GENRE", "Rock"},           {"DATE", "2006"},           {"TRACKNUMBER", "3"},
        {"ALBUMARTIST", "Die Band"}, {"COMPOSER", "Komponistin"}};
    for (const auto& [key, value] : expected) {
      // Has to stop here when the key is missing, since front() needs a value in the list.
      ASSERT_TRUE(properties.contains(key)) << key;
      EXPECT_EQ(properties[key].front().to8Bit(true), value) << key;
    }
    const CarriedTags carried = ReadCarriedTags(output);
    ASSERT_EQ(carried.pictures.size(), 1u);
    EXPECT_EQ(carried.pictures.front().data, sonvia::test::ReadFile(cover));
    auto probed = Probe(output);
    // The key's case differs between containers, so both spellings are counted. A sum of one also
    // rules out a title written under both.
    EXPECT_EQ(probed.count("TAG:title") + probed.count("TAG:TITLE"), 1u);
  }
}

// Shortening the file leaves its header as it was, so the header promises more sound than there
// is. Such a source must fail instead of giving a short output.
TEST_F(NewFormats, ASourceShorterThanItsHeaderSaysLeavesNothing) {
  const std::string source =
      Source("s.wav", With(ChannelTones(2, 44100, 2), {"-c:a", "pcm_s24le"}));
  for (std::uintmax_t cut : {std::uintmax_t{6}, std::uintmax_t{7}}) {  // whole frames, or not
    // The integer divisions round half the size down to a multiple of 6, the bytes of one stereo
    // frame in 24 bits: 1000 gives 498, and with a cut of 6 a length of 536. The second round
    // starts from the file already shortened, so it keeps about a quarter.
    fs::resize_file(source, fs::file_size(source) / 2 / 6 * 6 + 44 - cut);
    for (const auto& [format, name] :
         {std::pair{OutputFormat::Flac, "s.flac"}, std::pair{OutputFormat::Opus, "s.opus"}}) {
      const ConversionResult result = Run(format, source, dir_.File(name));
      EXPECT_EQ(result.outcome, Outcome::Failed) << name;
      // Either message will do, as both tell the user that the sound ended too early.
      EXPECT_TRUE(result.reason.find("kürzer als angegeben") != std::string::npos ||
                  result.reason.find("endet vorzeitig") != std::string::npos)
          << result.reason;
      EXPECT_EQ(FilesIn(dir_.path()), std::vector<std::string>{"s.wav"});
    }
  }
}

}  // namespace
}  // namespace sonvia::convert::test
