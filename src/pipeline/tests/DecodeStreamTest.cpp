/*
 * Checks the decode stream against the ffmpeg tool: for sources of many formats it must deliver
 * the same bytes and report matching rate, channels, sample width, position and length. The large
 * table drives one test that opens a source, reads its stated length, pulls it to the end and then
 * compares. Further tests cover odd paths, uneven block sizes, empty and cut files, refusals with
 * their reason, and streams that share a file. The last two groups feed damaged files, where a
 * stream may end as failed but must not stay active.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "AudioCheck.h"
#include "DecodeStream.h"
#include "FfmpegTools.h"
#include "Files.h"
#include "PipelineTestSupport.h"
#include "TempDir.h"
#include "WavBuilder.h"

namespace sonvia {
namespace {

using test::PullAll;
using test::TempDir;
using test::TestData;
using test::Tone;

// How length() compares with what is delivered: equal, or within a tenth.
enum class Length { kDelivered, kNear };

// One source with the properties its stream must report. An empty make list is what marks a file
// as coming from testdata.
struct SourceCase {
  const char* name;
  const char* file;               // made by ffmpeg in a temp folder, or a testdata file
  std::vector<std::string> make;  // ffmpeg arguments; empty: file is in testdata
  std::uint32_t rate;
  std::uint32_t chans;
  // Also chooses ffmpeg's reference format, u8 or s16le, as streams opened with the defaults
  // deliver one of these two.
  bool eightBit;
  Length length;
  LengthKind kind;
};

// What an exact count may exceed the sound delivered by (with what the file had dropped).
constexpr double kExactSeconds = 0.005;

// Appends to its own copy of the input list. The added options come after the input, so ffmpeg
// applies them to the output.
std::vector<std::string> With(std::vector<std::string> input, std::vector<std::string> more) {
  input.insert(input.end(), more.begin(), more.end());
  return input;
}

// One expression per channel, separated by bars. Each has its own frequency, so a wrong channel
// order shows up as different bytes.
const std::string kSixChannels =
    "aevalsrc=sin(440*2*PI*t)|sin(550*2*PI*t)|sin(660*2*PI*t)|0.5*sin(110*2*PI*t)|"
    "sin(880*2*PI*t)|sin(990*2*PI*t):s=48000:d=1";

// An MP3 behind an ID3v2 tag of about 6 MB (a noise picture), longer than FFmpeg's probe.
const std::vector<std::string> kBigCover = {
    "-f",
    "lavfi",
    "-i",
    "sine=frequency=440:sample_rate=44100:duration=1.5",
    "-f",
    "lavfi",
    "-i",
    "nullsrc=s=1500x1500:d=0.04,geq=random(1)*255:random(2)*255:128",
    "-map",
    "0:a",
    "-map",
    "1:v",
    "-frames:v",
    "1",
    "-c:a",
    "libmp3lame",
    "-c:v",
    "png",
    "-id3v2_version",
    "3",
    "-disposition:v",
    "attached_pic"};

// In the MP3 rows the Xing header makes the difference: with it the length is Exact, without it
// Estimated. An Exact kind may still go with kNear, as the count and the delivered sound can
// differ by what the decoder drops at the ends. AiffS8 is stored signed but is delivered, like
// every 8-bit source here, as unsigned bytes. Lists defined above are used in these rows, so this
// table has to stay below them.
const std::vector<SourceCase> kSources = {
    {"Mp3Stereo", "a.mp3", With(Tone(440, 44100, 1.5), {"-ac", "2", "-c:a", "libmp3lame"}), 44100,
     2, false, Length::kNear, LengthKind::Exact},
    {"Mp3MonoNoXing", "b.mp3",
     With(Tone(440, 22050, 1.5), {"-c:a", "libmp3lame", "-write_xing", "0"}), 22050, 1, false,
     Length::kNear, LengthKind::Estimated},
    {"Mp3BigCover", "cover.mp3", kBigCover, 44100, 1, false, Length::kNear, LengthKind::Exact},
    {"Mp2", "a.mp2", With(Tone(440, 48000, 1.5), {"-ac", "2", "-c:a", "mp2"}), 48000, 2, false,
     Length::kNear, LengthKind::Estimated},
    {"Mp1Stereo", "mp1-mpeg1-44k.mp1", {}, 44100, 2, false, Length::kNear, LengthKind::Estimated},
    {"Mp1Mono",
     "mp1-iso-fl4-mono32k.mp1",
     {},
     32000,
     1,
     false,
     Length::kNear,
     LengthKind::Estimated},
    {"WavS16", "a.wav", With(Tone(440, 44100, 1.5), {"-ac", "2"}), 44100, 2, false,
     Length::kDelivered, LengthKind::Exact},
    {"WavU8Mono", "u8.wav", With(Tone(440, 22050, 1), {"-c:a", "pcm_u8"}), 22050, 1, true,
     Length::kDelivered, LengthKind::Exact},
    {"WavSixChannels",
     "six.wav",
     {"-f", "lavfi", "-i", kSixChannels},
     48000,
     6,
     false,
     Length::kDelivered,
     LengthKind::Exact},
    {"AiffS16", "a.aiff", With(Tone(440, 48000, 1), {"-ac", "2", "-c:a", "pcm_s16be"}), 48000, 2,
     false, Length::kDelivered, LengthKind::Exact},
    {"AiffS8", "s8.aiff", With(Tone(440, 11025, 1), {"-c:a", "pcm_s8"}), 11025, 1, true,
     Length::kDelivered, LengthKind::Exact},
    {"Ogg", "a.ogg", With(Tone(440, 44100, 1.5), {"-ac", "2", "-c:a", "libvorbis"}), 44100, 2,
     false, Length::kDelivered, LengthKind::Exact},
    {"WmaV2", "a.wma", With(Tone(440, 44100, 1.5), {"-ac", "2", "-c:a", "wmav2"}), 44100, 2, false,
     Length::kNear, LengthKind::Stated},
    {"WmaPro", "wma-pro-cd-ecd.wma", {}, 44100, 2, false, Length::kNear, LengthKind::Stated},
    {"AacAdts", "a.aac", With(Tone(440, 44100, 1.5), {"-ac", "2", "-c:a", "aac", "-f", "adts"}),
     44100, 2, false, Length::kNear, LengthKind::Estimated},
    {"Mp4", "a.mp4", With(Tone(440, 44100, 1.5), {"-ac", "2", "-c:a", "aac"}), 44100, 2, false,
     Length::kNear, LengthKind::Stated},
    {"M4aMono", "a.m4a", With(Tone(440, 32000, 1.5), {"-c:a", "aac"}), 32000, 1, false,
     Length::kNear, LengthKind::Stated},
    {"Flac", "a.flac", With(Tone(440, 44100, 1.5), {"-ac", "2"}), 44100, 2, false,
     Length::kDelivered, LengthKind::Exact},
    {"FlacSixChannels",
     "six.flac",
     {"-f", "lavfi", "-i", kSixChannels},
     48000,
     6,
     false,
     Length::kDelivered,
     LengthKind::Exact},
    {"Flac96k", "hi.flac", Tone(1000, 96000, 1), 96000, 1, false, Length::kDelivered,
     LengthKind::Exact},
    {"MpcSv7", "mpc-sv7-apev2.mpc", {}, 44100, 2, false, Length::kDelivered, LengthKind::Stated},
    {"MpcSv7Short",
     "mpc-sv7-click-notags.mpc",
     {},
     44100,
     2,
     false,
     Length::kNear,
     LengthKind::Stated},
    {"ApeMono", "ape-399-apev2.ape", {}, 44100, 1, false, Length::kDelivered, LengthKind::Exact},
    {"ApeStereo", "ape-399-notags.ape", {}, 44100, 2, false, Length::kDelivered, LengthKind::Exact},
};

void PrintTo(const SourceCase& c, std::ostream* os) {
  *os << c.name;
}

// Supplies the source of one case, either made in the fixture's own folder or taken from testdata.
class DecodeSourceTest : public ::testing::TestWithParam<SourceCase> {
 protected:
  std::string Source() {
    const SourceCase& c = GetParam();
    // Fixtures are used where they lie; nothing in this test writes to them.
    if (c.make.empty()) return TestData(c.file);
    const std::string path = dir_.File(c.file);
    EXPECT_TRUE(test::Ffmpeg(c.make, path)) << "ffmpeg could not make " << c.file;
    return path;
  }
  TempDir dir_;
};

TEST_P(DecodeSourceTest, DeliversFfmpegsPcmWithFormatAndLength) {
  const SourceCase& c = GetParam();
  const std::string path = Source();
  // The reference is decoded from the very file the stream will open, so losses from encoding are
  // in both and the comparison can be exact.
  const std::string expected = test::FfmpegPcm(path, c.eightBit ? "u8" : "s16le");
  // An empty reference would let a stream that delivers nothing pass, so the test stops here.
  ASSERT_FALSE(expected.empty()) << "ffmpeg decodes nothing from " << path;

  OpenedStream opened = DecodeStream::Open(path);
  ASSERT_TRUE(opened.stream) << path;
  EXPECT_EQ(opened.failure, OpenFailure::None);
  DecodeStream& stream = *opened.stream;
  EXPECT_EQ(stream.rate(), c.rate);
  EXPECT_EQ(stream.channels(), c.chans);
  EXPECT_EQ(stream.eightBit(), c.eightBit);
  EXPECT_EQ(stream.bitsPerSample(), c.eightBit ? 8U : 16U);
  EXPECT_EQ(stream.position(), 0U);
  EXPECT_EQ(stream.lengthKind(), c.kind);
  // Taken before anything is read, when a caller would need it; it is compared once the delivered
  // size is known.
  const std::uint64_t length = stream.length();

  const test::Pulled pulled = PullAll(stream);
  EXPECT_TRUE(pulled.ok) << "a short block before the end";
  // Checked apart from the content, so that a failure shows whether sound is missing or merely
  // different.
  EXPECT_EQ(pulled.bytes.size(), expected.size());
  EXPECT_TRUE(pulled.bytes == expected) << "decoded bytes differ from ffmpeg's";
  EXPECT_EQ(stream.position(), pulled.bytes.size());
  EXPECT_FALSE(stream.active());
  EXPECT_FALSE(stream.failed());
  if (c.length == Length::kDelivered) {
    EXPECT_EQ(length, pulled.bytes.size());
  } else {
    // Compressed formats may count encoder delay and padding or only estimate from the bit rate,
    // so a tenth either way is accepted.
    EXPECT_NEAR(static_cast<double>(length), static_cast<double>(pulled.bytes.size()),
                0.1 * static_cast<double>(pulled.bytes.size()));
  }
  if (c.kind == LengthKind::Exact) {
    // A whole source meets its exact count within milliseconds.
    const double bytesPerSecond =
        static_cast<double>(c.rate * c.chans * stream.bitsPerSample() / 8);
    // Sound the stream dropped on purpose is added back, because the exact count may include it.
    const double accounted = static_cast<double>(pulled.bytes.size() + stream.trimmed());
    // Only an excess is limited: a count far above the sound would make a whole file look cut. For
    // 16-bit stereo at 44.1 kHz the allowance is 0.005 * 176400 = 882 bytes, about 220 frames.
    EXPECT_LE(static_cast<double>(length), accounted + kExactSeconds * bytesPerSecond);
  }
  // Asking for no bytes must be harmless after the end too; the variable only provides a valid
  // address.
  std::uint8_t none = 0;
  EXPECT_EQ(stream.Read(&none, 0), 0U);
}

INSTANTIATE_TEST_SUITE_P(Sources, DecodeSourceTest, ::testing::ValuesIn(kSources),
                         [](const auto& p) { return std::string(p.param.name); });

// Fixture for tests that need particular files and do not run over the table.
class DecodeTest : public ::testing::Test {
 protected:
  // The name has to end in .flac, since ffmpeg chooses the format by it. FLAC is lossless, so the
  // sound is the input's.
  std::string MakeFlac(const std::string& name, std::vector<std::string> input) {
    const std::string path = dir_.File(name);
    EXPECT_TRUE(test::Ffmpeg(input, path)) << name;
    return path;
  }
  TempDir dir_;
};

TEST_F(DecodeTest, AudioLibrariesAreUsable) {
  EXPECT_TRUE(AudioLibrariesUsable());
}

TEST_F(DecodeTest, OpensPathsWithUnusualCharactersAsGiven) {
  const std::string source = MakeFlac("plain.flac", Tone(440, 44100, 0.3));
  const std::string expected = test::FfmpegPcm(source, "s16le");
  ASSERT_FALSE(expected.empty());
  // The folder's name adds a space, an umlaut and a hash sign to every absolute path below.
  const std::filesystem::path odd = std::filesystem::path(dir_.path()) / "Ordner mit Ä #1";
  std::filesystem::create_directory(odd);
  // FFmpeg reads a leading word and colon as a protocol, and %, ? and * mean something in URLs or
  // patterns. The stream has to take all of them as plain characters of a file name.
  const char* kNames[] = {"Grüße – «ß» 'x' \"y\".flac", "http:not-a-url.flac", "a%20b?c*.flac",
                          "file:twice.flac"};
  for (const char* name : kNames) {
    const std::string path = (odd / name).string();
    std::filesystem::copy_file(source, path);
    OpenedStream opened = DecodeStream::Open(path);
    ASSERT_TRUE(opened.stream) << path;
    EXPECT_EQ(PullAll(*opened.stream).bytes, expected) << path;
  }
  // A relative name whose first part looks like a protocol.
  const std::filesystem::path before = std::filesystem::current_path();
  // The working directory belongs to the whole process, so it is restored right after the open and
  // before an ASSERT could leave the test. The reads that follow show that an opened stream no
  // longer depends on it.
  std::filesystem::current_path(odd);
  OpenedStream relative = DecodeStream::Open("http:not-a-url.flac");
  std::filesystem::current_path(before);
  ASSERT_TRUE(relative.stream);
  EXPECT_EQ(PullAll(*relative.stream).bytes, expected);
}

TEST_F(DecodeTest, LeftoversCarryAcrossUnevenBlockSizes) {
  const std::string path = MakeFlac("six.flac", {"-f", "lavfi", "-i", kSixChannels});
  const std::string expected = test::FfmpegPcm(path, "s16le");
  OpenedStream opened = DecodeStream::Open(path);
  ASSERT_TRUE(opened.stream);
  DecodeStream& stream = *opened.stream;
  // A frame of six 16-bit channels takes 12 bytes. The first three reads together take 11, so the
  // fourth starts on the last byte of the first frame, and the large sizes then span several
  // decoded frames at once.
  const std::size_t kSizes[] = {1, 3, 7, 4095, 10000, 65536, 11};
  std::string got;
  std::string block(65536, '\0');
  auto* out = reinterpret_cast<std::uint8_t*>(block.data());
  // The limit on the count ends the test if a faulty stream stays active without delivering
  // anything.
  for (std::size_t i = 0; stream.active() && i < 100000; ++i) {
    const std::size_t size = kSizes[i % std::size(kSizes)];
    const std::size_t n = stream.Read(out, size);
    // A short read is allowed only as the last one: callers may take a full block to mean that
    // more can follow.
    if (n < size) {
      EXPECT_FALSE(stream.active());
    }
    got.append(block.data(), n);
    EXPECT_EQ(stream.position(), got.size());
  }
  EXPECT_TRUE(got == expected);
  // Reading past the end stays without effect, however often it is done.
  EXPECT_EQ(stream.Read(out, 100), 0U);
}

TEST_F(DecodeTest, EmptyWavIsAStreamWithoutData) {
  const std::string path = dir_.File("empty.wav");
  // With a duration of zero ffmpeg writes the header and no samples.
  ASSERT_TRUE(test::Ffmpeg(With(Tone(440, 44100, 1), {"-t", "0"}), path));
  OpenedStream opened = DecodeStream::Open(path);
  ASSERT_TRUE(opened.stream);
  // Inactive from the start, before any read, so a loop on active() does not run even once.
  EXPECT_FALSE(opened.stream->active());
  EXPECT_EQ(PullAll(*opened.stream).bytes.size(), 0U);
  // No data is a normal end and must stay distinct from a failed one.
  EXPECT_FALSE(opened.stream->failed());
}

// A WAV cut short by a copy that stopped keeps its header's count: what it was meant to hold.
TEST_F(DecodeTest, ACutWavStatesTheLengthOfItsHeader) {
  const std::string path = dir_.File("cut.wav");
  // One channel at 8000 Hz and 8 bits for 2 seconds makes 16000 bytes behind a header of 44. The
  // last argument chooses whether the header leaves the length open, as a streamed WAV does.
  const test::Bytes whole = test::MakeWav({1, 8000, 8, 2.0}, false);
  ASSERT_EQ(whole.size(), 44U + 16000U);
  // Keeps the header and 12000 bytes, so the file holds 1.5 of the 2 seconds its header states.
  ASSERT_TRUE(test::WriteFile(path, test::Bytes(whole.begin(), whole.begin() + 44 + 12000)));
  OpenedStream opened = DecodeStream::Open(path);
  ASSERT_TRUE(opened.stream);
  EXPECT_EQ(opened.stream->length(), 16000U);
  EXPECT_EQ(opened.stream->lengthKind(), LengthKind::Exact);
  // Length and delivery differ by 4000 bytes here, and that gap is how a caller can tell that the
  // file was cut.
  EXPECT_EQ(PullAll(*opened.stream).bytes.size(), 12000U);
  // Streamed WAV states no length: estimated from the size, as FFmpeg does.
  ASSERT_TRUE(test::WriteFile(path, test::MakeWav({1, 8000, 8, 2.0}, true)));
  opened = DecodeStream::Open(path);
  ASSERT_TRUE(opened.stream);
  EXPECT_EQ(opened.stream->lengthKind(), LengthKind::Estimated);
}

// What is no sound is refused with the reason, at once (a FIFO does not block the open).
TEST_F(DecodeTest, WhatHoldsNoSoundIsRefusedWithItsReason) {
  // The same text as /etc/passwd under an audio extension: the extension alone must not make it
  // audio.
  ASSERT_TRUE(test::WriteFile(dir_.File("passwd.mp3"), test::ReadText("/etc/passwd")));
  ASSERT_TRUE(test::WriteFile(dir_.File("text.wav"), "RIFF? nein, nur Text\n"));
  ASSERT_TRUE(test::WriteFile(dir_.File("text.flac"), std::string(50000, 'x')));
  // FFmpeg can open a picture as a video stream, so a successful open is not enough; there has to
  // be an audio stream as well.
  ASSERT_TRUE(test::Ffmpeg(
      {"-f", "lavfi", "-i", "color=s=64x64", "-frames:v", "1", "-c:v", "png", "-f", "image2"},
      dir_.File("picture.mp3")));
  // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the test
  // instead of failing it.
  ASSERT_EQ(::mkfifo(dir_.File("pipe.mp3").c_str(), 0600), 0);
  std::filesystem::create_directory(dir_.File("folder.flac"));
  // NotAudio stands for files that can be read but hold no sound. Unreadable covers what is
  // missing, is no regular file, or has an empty path.
  const std::pair<std::string, OpenFailure> kCases[] = {
      {"/etc/passwd", OpenFailure::NotAudio},
      {dir_.File("passwd.mp3"), OpenFailure::NotAudio},
      {dir_.File("text.wav"), OpenFailure::NotAudio},
      {dir_.File("text.flac"), OpenFailure::NotAudio},
      {dir_.File("picture.mp3"), OpenFailure::NotAudio},
      {dir_.File("missing.mp3"), OpenFailure::Unreadable},
      {dir_.File("pipe.mp3"), OpenFailure::Unreadable},
      {dir_.File("folder.flac"), OpenFailure::Unreadable},
      {"", OpenFailure::Unreadable},
  };
  for (const auto& [path, failure] : kCases) {
    const OpenedStream opened = DecodeStream::Open(path);
    EXPECT_FALSE(opened.stream) << path;
    EXPECT_EQ(opened.failure, failure) << path;
  }
}

TEST_F(DecodeTest, StreamsOnOneFileAreIndependentAndReleaseItWhenGone) {
  const std::string path = MakeFlac("x.flac", Tone(440, 8000, 0.2));
  const std::string expected = test::FfmpegPcm(path, "s16le");
  // Counted after the helper tools have run and before the first open, so the comparison at the
  // end sees only what the two streams hold.
  const int fdsBefore = test::OpenFdCount();
  {
    OpenedStream a = DecodeStream::Open(path);
    OpenedStream b = DecodeStream::Open(path);
    ASSERT_TRUE(a.stream && b.stream);
    std::uint8_t block[100];
    // Moves a forward by 100 bytes before b is read to its end. If they shared a file offset or
    // decoder state, b would miss the beginning or a's position would change.
    ASSERT_EQ(a.stream->Read(block, sizeof block), sizeof block);
    EXPECT_EQ(PullAll(*b.stream).bytes, expected) << "b does not move with a";
    EXPECT_EQ(a.stream->position(), sizeof block);
  }
  // Both streams are destroyed with the block above, and that alone must give their descriptors
  // back.
  EXPECT_EQ(test::OpenFdCount(), fdsBefore);
}

// Damage: a read or decode error that ends the stream is a failure; a damaged stretch the
// decoder skips and continues past is not.
struct DamageCase {
  const char* name;
  const char* file;
  // Empty leaves the choice of encoder to ffmpeg, which goes by the file's extension.
  std::vector<std::string> codec;
  bool truncate;  // cut inside the sound; otherwise overwrite bytes in the middle
  bool failed;
};

// Garbage in the middle leaves good frames behind it, so the decoder can pick up again. The cut
// file ends inside a frame with nothing after it, and that is the one case expected to fail.
const std::vector<DamageCase> kDamage = {
    {"Mp3GarbageInTheMiddle", "m.mp3", {"-c:a", "libmp3lame"}, false, false},
    {"FlacGarbageInTheMiddle", "m.flac", {}, false, false},
    {"FlacCutInsideAFrame", "c.flac", {}, true, true},
};

void PrintTo(const DamageCase& c, std::ostream* os) {
  *os << c.name;
}

class DamagedSourceTest : public ::testing::TestWithParam<DamageCase> {
 protected:
  TempDir dir_;
};

TEST_P(DamagedSourceTest, FailsOnlyWhenTheDamageEndsTheStream) {
  const DamageCase& c = GetParam();
  const std::string path = dir_.File(c.file);
  ASSERT_TRUE(test::Ffmpeg(With(Tone(440, 44100, 2), c.codec), path));
  // Decoded before the damage is done, as the measure for how much sound should survive.
  const std::string whole = test::FfmpegPcm(path, "s16le");
  std::string bytes = test::ReadText(path);
  // Ensures that the overwritten stretch lies inside the file: with 10000 bytes it would run from
  // 3333 to 3932.
  ASSERT_GT(bytes.size(), 10000U);
  if (c.truncate) {
    // Half the file is well past the header, and the odd 77 bytes make it unlikely that the cut
    // falls on a frame boundary.
    bytes.resize(bytes.size() / 2 + 77);
  } else {
    for (std::size_t i = bytes.size() / 3; i < bytes.size() / 3 + 600; ++i) {
      // 37 is odd, so the pattern runs through all 256 byte values before it repeats. It is the
      // same on every run, which keeps the result reproducible.
      bytes[i] = static_cast<char>((i * 37) & 0xFF);
    }
  }
  test::WriteFile(path, bytes);

  OpenedStream opened = DecodeStream::Open(path);
  ASSERT_TRUE(opened.stream);
  const test::Pulled pulled = PullAll(*opened.stream);
  EXPECT_FALSE(opened.stream->active());
  EXPECT_EQ(opened.stream->failed(), c.failed);
  if (!c.failed) {
    // The 600 damaged bytes may cost a few frames but not more than a fifth of the sound. Two
    // seconds of 16-bit mono are 176400 bytes, so more than 141120 must remain.
    EXPECT_GT(pulled.bytes.size(), whole.size() * 8 / 10);
  }
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedSourceTest, ::testing::ValuesIn(kDamage),
                         [](const auto& p) { return std::string(p.param.name); });

// Takes the bare file name of a damaged fixture in testdata as its parameter.
class BrokenFixtureTest : public ::testing::TestWithParam<const char*> {};

// Two outcomes are accepted, as some files are already refused at the open and others break only
// while decoding. What is ruled out is a damaged file that seems to end normally.
TEST_P(BrokenFixtureTest, GivesNoStreamOrAFailedEnd) {
  const std::string path = TestData(GetParam());
  // A missing fixture would also give no stream and a failure, and so pass unnoticed; this check
  // prevents that.
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  OpenedStream opened = DecodeStream::Open(path);
  if (!opened.stream) {
    EXPECT_NE(opened.failure, OpenFailure::None);
    return;
  }
  // The bytes do not matter here; the stream only has to be driven to its end before its state is
  // checked.
  PullAll(*opened.stream);
  EXPECT_FALSE(opened.stream->active());
  EXPECT_TRUE(opened.stream->failed());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BrokenFixtureTest,
                         ::testing::Values("broken-crc-mismatch.ogg", "broken-empty-0byte.mp3",
                                           "broken-id3v22-truncated-audio.mp3",
                                           "broken-id3v24-size-exceeds-file.mp3",
                                           "broken-invalid-object-size.wma", "broken-segfault.mpc",
                                           "broken-segfault.wav", "broken-too-short-block.flac",
                                           "broken-truncated-64bit.mp4", "broken-zerodiv.ape"),
                         [](const auto& p) {
                           // File names hold dashes and dots, which gtest does not allow in a test
                           // name: broken-zerodiv.ape becomes broken_zerodiv_ape.
                           std::string name = p.param;
                           for (char& ch : name) {
                             // isalnum is undefined for negative values, which a plain char may
                             // hold, hence the cast.
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace sonvia
