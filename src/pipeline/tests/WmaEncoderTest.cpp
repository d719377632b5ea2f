/*
 * Tests the WMA encoder through the files it writes, which ffprobe and ffmpeg read back for
 * format, duration, pitch, tags and bitrate. EncodeFile takes the usual path: open source and
 * encoder, set the input format, write blocks, close. Tags and input format have to come before
 * the first sound, and Close tells whether the file was written whole. Further tests cover refused
 * parameters, the bitrate and packet size calculations, and failing writes, after which the error
 * number can still be read.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "DecodeStream.h"
#include "FfmpegTools.h"
#include "FileSizeLimit.h"
#include "Files.h"
#include "PipelineTestSupport.h"
#include "RunProgram.h"
#include "TempDir.h"
#include "WmaEncoder.h"
#include "WmaParameters.h"

namespace sonvia {
namespace {

using test::TempDir;

// Gives plain key=value lines without section marks. The exit status is not looked at: if ffprobe
// fails, the text lacks what the caller searches for and the test fails there.
std::string Probe(const std::string& path, const std::string& entries) {
  return test::RunProgram("ffprobe",
                          {"-v", "error", "-show_entries", entries, "-of", "default=nw=1", path})
      .out;
}

// ASCII text as UTF-16LE with its terminating zero.
std::string Utf16z(const std::string& ascii) {
  // Each character gets a zero high byte, which is right for ASCII only. "7" becomes the four
  // bytes 37 00 00 00.
  std::string out;
  for (char c : ascii)
    out += std::string{c, '\0'};
  return out + std::string(2, '\0');
}

std::string Le16(int value) {
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Encodes the whole of source into a WMA file of the given channel count and bitrate.
bool EncodeFile(const std::string& source, const std::string& out, std::uint32_t chans,
                std::uint32_t bitrate) {
  OpenedStream opened = DecodeStream::Open(source);
  if (!opened.stream) return false;
  DecodeStream& stream = *opened.stream;
  // The output always has 44100 Hz, whatever the source has; the last argument allows tags.
  const auto encoder = WmaEncoder::Open(44100, chans, bitrate, out, true);
  // Tells the encoder what the blocks will hold, so that it can convert; it has to come before the
  // first Write.
  bool ok = encoder && encoder->SetInput(stream.rate(), stream.channels(), stream.eightBit());
  std::uint8_t block[10000];
  while (ok && stream.active()) {
    const std::size_t n = stream.Read(block, sizeof block);
    if (n > 0) ok = encoder->Write(block, n);
  }
  // Close stands before ok so that it also runs after a failed write; the other way round, &&
  // would skip it.
  if (encoder) ok = encoder->Close() && ok;
  return ok;
}

struct ConversionCase {
  const char* name;
  std::vector<std::string> make;  // ffmpeg arguments of a 440 Hz source of 2 seconds
  // Channels of the WMA file; those of the source follow from make.
  std::uint32_t chans;
};

// The cases make the encoder raise the rate, lower it, widen 8-bit samples and mix six channels
// down to two.
const std::vector<ConversionCase> kConversions = {
    {"Mono22050ToStereo",
     {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=2"},
     2},
    {"Stereo48000ToMono",
     {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2", "-ac", "2"},
     1},
    {"EightBit11025ToStereo",
     {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=11025:duration=2", "-c:a", "pcm_u8"},
     2},
    {"SixChannels44100ToStereo",
     {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-ac", "6"},
     2},
};

// GoogleTest finds this by its name and shows the case's name in messages instead of the bytes of
// the struct.
void PrintTo(const ConversionCase& c, std::ostream* os) {
  *os << c.name;
}

class WmaConversionTest : public ::testing::TestWithParam<ConversionCase> {
 protected:
  // GoogleTest makes a new fixture object for each test, so each works in a folder of its own.
  TempDir dir_;
};

TEST_P(WmaConversionTest, KeepsDurationAndPitchAtTheEncodersFormat) {
  const ConversionCase& c = GetParam();
  const std::string source = dir_.File("source.wav");
  ASSERT_TRUE(test::Ffmpeg(c.make, source));
  const std::string out = dir_.File("out.wma");
  ASSERT_TRUE(EncodeFile(source, out, c.chans, 128000));

  const std::string probe = Probe(out, "stream=codec_name,sample_rate,channels");
  EXPECT_TRUE(Has(probe, "codec_name=wmav2")) << probe;
  EXPECT_TRUE(Has(probe, "sample_rate=44100")) << probe;
  EXPECT_TRUE(Has(probe, "channels=" + std::to_string(c.chans))) << probe;
  const std::string pcm = test::FfmpegPcm(out, "s16le");
  // Two bytes per sample: 2 s of stereo are 352800 bytes. The tolerance leaves room for the
  // codec's whole frames.
  const double seconds = static_cast<double>(pcm.size()) / (2.0 * c.chans * 44100);
  EXPECT_NEAR(seconds, 2.0, 0.1);
  // Shows that the rate was really converted: 22050 Hz samples passed on as 44100 Hz would sound
  // at 880 Hz and last half as long.
  EXPECT_NEAR(test::ZeroCrossingFrequency(pcm, static_cast<int>(c.chans), 44100), 440.0, 5.0);
}

INSTANTIATE_TEST_SUITE_P(Inputs, WmaConversionTest, ::testing::ValuesIn(kConversions),
                         [](const auto& p) { return std::string(p.param.name); });

class WmaEncoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    source_ = dir_.File("tone.wav");
    ASSERT_TRUE(test::Ffmpeg(test::Tone(440, 44100, 1), source_));
  }
  TempDir dir_;
  std::string source_;
};

TEST_F(WmaEncoderTest, SoundStartsOnTimeDespiteTheDecodersDroppedFrame) {
  const std::string source = dir_.File("onset.wav");
  // Half a second of silence, then the tone. The backslashes keep the commas inside the
  // expression, where ffmpeg would otherwise see the start of another filter.
  ASSERT_TRUE(test::Ffmpeg(
      {"-f", "lavfi", "-i", "aevalsrc=if(gte(t\\,0.5)\\,0.5*sin(440*2*PI*t)\\,0):s=44100:d=1"},
      source));
  const std::string out = dir_.File("onset.wma");
  ASSERT_TRUE(EncodeFile(source, out, 1, 128000));
  const std::string pcm = test::FfmpegPcm(out, "s16le");
  std::size_t onset = 0;
  // The file is mono, so the index of a sample is its frame. If nothing gets loud, the loop runs
  // to the end and the check below fails.
  for (; onset + 1 < pcm.size() / 2; ++onset) {
    std::int16_t sample = 0;
    std::memcpy(&sample, pcm.data() + 2 * onset, 2);
    // The threshold passes over faint codec noise ahead of the tone.
    if (sample > 1000 || sample < -1000) break;
  }
  // 22050 is 0.5 s at 44100 Hz. 100 frames are about 2 ms, while a lost codec frame of 2048
  // samples would shift the onset by 46 ms.
  EXPECT_NEAR(static_cast<double>(onset), 22050.0, 100.0);
}

TEST_F(WmaEncoderTest, TagsArriveAndTrackIsAUtf16String) {
  const std::string out = dir_.File("tags.wma");
  const auto encoder = WmaEncoder::Open(44100, 2, 128000, out, true);
  ASSERT_TRUE(encoder);
  const std::pair<const char*, const char*> kTags[] = {
      {"Author", "Künstler"},     {"Title", "Über «alles»"}, {"WM/AlbumTitle", "Album"},
      {"WM/Genre", "Genre"},      {"WM/Year", "1999"},       {"WM/track", "7"},
      {"Copyright", "Sonvia 1.0"}};
  for (const auto& [name, value] : kTags)
    EXPECT_TRUE(encoder->SetTag(name, value));
  // A null name ends the list: later tags are refused, but sound can still be written.
  EXPECT_TRUE(encoder->SetTag(nullptr, nullptr));
  EXPECT_FALSE(encoder->SetTag("WM/Genre", "late")) << "the list is closed";
  std::string silence(4000, '\0');
  EXPECT_TRUE(encoder->Write(silence.data(), 4000));
  ASSERT_TRUE(encoder->Close());

  const std::string tags = Probe(out, "format_tags");
  // ffprobe reports some attributes under its own names, such as artist for Author. "WM/track"
  // went in with a small t and has to arrive as WM/Track.
  for (const char* expected :
       {"artist=Künstler", "title=Über «alles»", "album=Album", "genre=Genre", "WM/Year=1999",
        "WM/Track=7", "copyright=Sonvia 1.0"}) {
    EXPECT_TRUE(Has(tags, expected)) << expected << " in\n" << tags;
  }
  // Extended Content Description entry: name, type 0 (UTF-16 string), value "7".
  const std::string raw = Utf16z("WM/Track") + Le16(0) + Le16(4) + Utf16z("7");
  // ffprobe would print 7 for a number as well, so the bytes of the file are searched. The value's
  // length is 4: one digit and the terminating zero, two bytes each.
  EXPECT_TRUE(Has(test::ReadText(out), raw));
}

TEST_F(WmaEncoderTest, TagsNeedTheTagFlagAndComeBeforeTheSound) {
  const std::string out = dir_.File("x.wma");
  auto encoder = WmaEncoder::Open(44100, 2, 128000, out, false);
  ASSERT_TRUE(encoder);
  EXPECT_FALSE(encoder->SetTag("Title", "x"));
  // A refused tag does not spoil the file: closing still succeeds, even without any sound.
  EXPECT_TRUE(encoder->Close());
  encoder = WmaEncoder::Open(44100, 2, 128000, out, true);
  ASSERT_TRUE(encoder);
  std::string silence(400, '\0');
  EXPECT_TRUE(encoder->Write(silence.data(), 400));
  // The first Write settles tags and input format, even though 400 bytes do not fill a codec
  // frame.
  EXPECT_FALSE(encoder->SetTag("Title", "x"));
  EXPECT_FALSE(encoder->SetInput(22050, 1, false));
  EXPECT_TRUE(encoder->Close());
  EXPECT_FALSE(encoder->Close()) << "closed already";
  EXPECT_FALSE(encoder->Write(silence.data(), 400)) << "closed already";
}

TEST_F(WmaEncoderTest, RefusesWhatItCannotWrite) {
  EXPECT_FALSE(WmaEncoder::Open(44100, 6, 128000, dir_.File("6.wma"), true));
  EXPECT_FALSE(WmaEncoder::Open(44100, 0, 128000, dir_.File("0.wma"), true));
  EXPECT_FALSE(WmaEncoder::Open(96000, 2, 128000, dir_.File("r.wma"), true));
  EXPECT_FALSE(WmaEncoder::Open(44100, 2, 128000, dir_.File("no/such/folder/x.wma"), true));
  EXPECT_FALSE(WmaEncoder::Open(44100, 2, 128000, "", true));
  // A refused channel count must not leave a file behind.
  EXPECT_FALSE(std::filesystem::exists(dir_.File("6.wma")));
}

TEST_F(WmaEncoderTest, LowConstantBitrateIsRaisedToTheEncodersMinimum) {
  const std::string out = dir_.File("low.wma");
  ASSERT_TRUE(EncodeFile(source_, out, 2, 8000));
  const std::string probe = Probe(out, "stream=bit_rate");
  EXPECT_TRUE(Has(probe, "bit_rate=24000")) << probe;
  // Raising the bitrate must not cost any sound: one second of 16-bit stereo is 4 * 44100 bytes.
  EXPECT_NEAR(static_cast<double>(test::FfmpegPcm(out, "s16le").size()) / (4 * 44100), 1.0, 0.1);
}

TEST_F(WmaEncoderTest, QualityBelow101SelectsABitrateFromTheTable) {
  const std::string out = dir_.File("q.wma");
  ASSERT_TRUE(EncodeFile(source_, out, 2, 50));
  // The expected number comes from WmaEncoderBitrate itself, so this shows only that the encoder
  // follows it; the numbers are checked in the next test.
  EXPECT_TRUE(
      Has(Probe(out, "stream=bit_rate"), "bit_rate=" + std::to_string(WmaEncoderBitrate(50))));
}

TEST(WmaParametersTest, QualityTableRisesFromMinimumTo192k) {
  EXPECT_EQ(WmaEncoderBitrate(0), kWmaMinBitrate);
  EXPECT_EQ(WmaEncoderBitrate(100), 192000);
  // Neighbouring qualities may share a bitrate, but none may fall below the one before.
  for (std::uint32_t q = 1; q <= 100; ++q)
    EXPECT_GE(WmaEncoderBitrate(q), WmaEncoderBitrate(q - 1));
  EXPECT_EQ(WmaEncoderBitrate(101), 24000) << "101 is a bitrate, raised";
  EXPECT_EQ(WmaEncoderBitrate(128000), 128000);
}

TEST(WmaParametersTest, PacketsHoldWholeBlocksWithin7000Bytes) {
  for (int blockAlign : {139, 743, 1114, 2000, 6000, 9000}) {
    const int size = AsfPacketSize(blockAlign);
    // A packet is 14 bytes plus 17 and the block itself for each block. With blocks of 743 bytes,
    // nine fit: 9 * 760 + 14 = 6854, and a tenth would make 7614.
    EXPECT_EQ((size - 14) % (blockAlign + 17), 0) << blockAlign;
    // A packet with a single block takes blockAlign + 31 bytes. Blocks of 9000 cannot keep to the
    // limit, so for them only the rule of whole blocks is checked.
    if (blockAlign + 31 <= 7000) {
      EXPECT_LE(size, 7000);
      EXPECT_GT(size + blockAlign + 17, 7000) << "room for one more block";
    }
  }
}

TEST(WmaParametersTest, CallerTagNamesMapToMuxerKeys) {
  // Three plain names turn to lower case and WM/track gets its capital, while WM/AlbumTitle passes
  // unchanged.
  EXPECT_EQ(AsfTagKey("Title"), "title");
  EXPECT_EQ(AsfTagKey("Author"), "author");
  EXPECT_EQ(AsfTagKey("Copyright"), "copyright");
  EXPECT_EQ(AsfTagKey("WM/track"), "WM/Track");
  EXPECT_EQ(AsfTagKey("WM/AlbumTitle"), "WM/AlbumTitle");
}

TEST_F(WmaEncoderTest, HighBitrateOverheadStaysSmall) {
  // The muxer's default packet size would add about 40% here.
  const std::string source = dir_.File("long.wav");
  ASSERT_TRUE(test::Ffmpeg({"-f", "lavfi", "-i", "sine=sample_rate=44100:duration=30", "-ac", "2"},
                           source));
  const std::string out = dir_.File("big.wma");
  ASSERT_TRUE(EncodeFile(source, out, 2, 192000));
  // 192000 bits a second are 24000 bytes, so 30 s make 720000 bytes, and the whole file has to
  // stay below 748800.
  const double payload = 192000.0 / 8 * 30;
  EXPECT_LT(static_cast<double>(std::filesystem::file_size(out)), payload * 1.04);
}

TEST_F(WmaEncoderTest, FailedWritesMakeCloseFalse) {
  // /dev/full takes the open and refuses every write; it is not a file to remove.
  const auto encoder = WmaEncoder::Open(44100, 2, 128000, "/dev/full", true);
  ASSERT_TRUE(encoder);
  std::string silence(40000, '\0');
  // The single results are ignored, as buffering may delay the failure; Close has to report it in
  // any case.
  for (int i = 0; i < 20; ++i)
    static_cast<void>(encoder->Write(silence.data(), 40000));
  EXPECT_FALSE(encoder->Close());
  EXPECT_EQ(encoder->error(), ENOSPC);
  EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

TEST_F(WmaEncoderTest, FileCutShortByAFullDiskIsRemoved) {
  const std::string out = dir_.File("cut.wma");
  const auto encoder = WmaEncoder::Open(44100, 2, 128000, out, true);
  ASSERT_TRUE(encoder);
  // Close is called inside so that what it still writes meets the limit too. The limit goes out of
  // scope before the checks.
  const bool closed = [&] {
    const test::FileSizeLimit limit(16384);  // stands in for a full disk
    std::string silence(40000, '\0');
    for (int i = 0; i < 20; ++i)
      static_cast<void>(encoder->Write(silence.data(), 40000));
    return encoder->Close();
  }();
  EXPECT_FALSE(closed);
  // EFBIG is what a write beyond the file size limit gives; a disk that is really full gives
  // ENOSPC.
  EXPECT_EQ(encoder->error(), EFBIG);
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace sonvia
