/*
 * Builds WAV streams byte by byte in memory and checks what WavReader makes of them. Riff joins
 * chunks into a stream, and the fmt builders and DataHeader allow declared values that disagree
 * with the content. Good cases go through ReadHeader and then ReadAll, which must find the
 * expected format and frame count; bad cases must already fail in ReadHeader. Each table row
 * becomes one test, named after its name field.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cstdio>
#include <memory>

#include "WavBuilder.h"
#include "WavReader.h"

namespace sonvia::enc {
namespace {

using test::Append;
using test::Bytes;
using test::Chunk;
using test::FmtPayload;
using test::PutLe16;
using test::PutLe32;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The bytes as a stream that can only be read front to back.
class MemoryInput {
 public:
  // Opens the stream on the object's own copy of the bytes, so the caller's vector may go away.
  // Empty input uses /dev/null, because fmemopen may refuse a size of zero.
  explicit MemoryInput(const Bytes& bytes) : bytes_(bytes) {
    if (!bytes_.empty())
      file_.reset(fmemopen(bytes_.data(), bytes_.size(), "rb"));
    else
      file_.reset(std::fopen("/dev/null", "rb"));
  }
  std::FILE* get() const { return file_.get(); }

 private:
  // Must be declared before file_: members are destroyed in reverse order, so the stream is closed
  // before the buffer it reads from is freed.
  Bytes bytes_;
  std::unique_ptr<std::FILE, FileCloser> file_;
};

// riffSize is written as given and need not match the chunks, since the reader ignores it; many
// cases simply pass 0.
Bytes Riff(std::uint32_t riffSize, const std::vector<Bytes>& chunks) {
  Bytes out;
  Append(out, "RIFF");
  PutLe32(out, riffSize);
  Append(out, "WAVE");
  for (const Bytes& c : chunks)
    out.insert(out.end(), c.begin(), c.end());
  return out;
}

// Only the 8 header bytes, without payload or padding, so that a case can declare one size and
// supply another amount of sound.
Bytes DataHeader(std::uint32_t size) {
  Bytes out;
  Append(out, "data");
  PutLe32(out, size);
  return out;
}

// The bytes count upwards and wrap after 255. Only their number matters to these tests, which
// compare frame counts and not sample values.
Bytes Frames(int count, int bytesPerFrame) {
  Bytes out;
  for (int i = 0; i < count * bytesPerFrame; ++i)
    out.push_back(static_cast<std::uint8_t>(i));
  return out;
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Lays out the 40 bytes at the offsets that ReadFormatChunk uses: the mask at 20, the real format
// tag at 24 and the fixed rest of the subformat from 26 on.
Bytes ExtensibleFmt(int channels, int rate, std::uint32_t mask, std::uint16_t subformat,
                    int bits = 16) {
  Bytes fmt;
  PutLe16(fmt, 0xFFFE);
  PutLe16(fmt, channels);
  PutLe32(fmt, rate);
  PutLe32(fmt, rate * channels * bits / 8);
  PutLe16(fmt, channels * bits / 8);
  PutLe16(fmt, bits);
  // The size of the extension after this field: 2 bytes of valid bits, 4 of mask and 16 of
  // subformat make 22.
  PutLe16(fmt, 22);
  // The valid bits at offset 18 are not looked at by the reader, so the fixed 16 also serves the
  // 32-bit case.
  PutLe16(fmt, 16);
  PutLe32(fmt, mask);
  PutLe16(fmt, subformat);
  for (std::uint8_t b :
       {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}) {
    fmt.push_back(b);
  }
  return fmt;
}

// Reads the whole sound in small pieces and gives the number of frames.
std::size_t ReadAll(WavReader& reader) {
  // Room for 7 frames, so longer sounds need several calls: 100 frames arrive as 14 full blocks, a
  // block of 2 and then the 0 that ends the loop. A failed read also ends it, after the
  // expectation has recorded the reason.
  std::vector<std::uint8_t> block(7 * static_cast<std::size_t>(reader.format().bytesPerFrame()));
  std::size_t total = 0;
  for (;;) {
    Result<std::size_t> got = reader.ReadFrames(block.data(), 7);
    EXPECT_TRUE(got.ok()) << got.message();
    if (!got.ok() || got.value() == 0) return total;
    total += got.value();
  }
}

// Takes the tag and the block align separately, unlike FmtPayload, so that a case can use float
// samples or an align that contradicts the channels and bits.
Bytes FmtWith(int tag, int channels, int rate, int align, int bits) {
  Bytes fmt;
  PutLe16(fmt, tag);
  PutLe16(fmt, channels);
  PutLe32(fmt, rate);
  PutLe32(fmt, rate * align);
  PutLe16(fmt, align);
  PutLe16(fmt, bits);
  return fmt;
}

// One stream with what the reader must report for it. frames is the number that can really be
// read, which may be less than the data header declares.
struct GoodCase {
  const char* name;
  Bytes wav;
  int channels, rate, bits;
  std::uint64_t mask;
  std::size_t frames;
  bool floatSamples = false;
};

// Makes GoogleTest print the case's name in messages instead of the bytes of the struct.
void PrintTo(const GoodCase& c, std::ostream* os) {
  *os << c.name;
}

class WavReaderGoodTest : public ::testing::TestWithParam<GoodCase> {};

TEST_P(WavReaderGoodTest, ReadsFormatAndEveryFrame) {
  const GoodCase& c = GetParam();
  MemoryInput input(c.wav);
  ASSERT_NE(input.get(), nullptr);
  WavReader reader(input.get());
  const Status header = reader.ReadHeader();
  // An assertion, since ReadAll sizes its block from the format and needs a header that was
  // accepted.
  ASSERT_TRUE(header.ok()) << header.message();
  EXPECT_EQ(reader.format().channels, c.channels);
  EXPECT_EQ(reader.format().sampleRate, c.rate);
  EXPECT_EQ(reader.format().bitsPerSample, c.bits);
  EXPECT_EQ(reader.format().channelMask, c.mask);
  EXPECT_EQ(reader.format().floatSamples, c.floatSamples);
  EXPECT_EQ(ReadAll(reader), c.frames);
}

// Its 5 bytes are followed by a pad byte. A reader that skipped only 5 would take the pad byte as
// the start of the next chunk's id and lose its place.
const Bytes kListOdd = Chunk("LIST", Bytes{'I', 'N', 'F', 'O', 'x'});  // odd size, padded

// The cases cover sizes and layouts that the reader must accept. A declared 32 bytes stop after 8
// stereo frames even though a LIST chunk follows. A declared 4000 bytes promise 1000 frames, but
// only 100 bytes arrive, which gives 25. With an unknown size, 39 bytes give 9 frames of 4 and the
// last 3 bytes are dropped. An empty data chunk is a valid sound of 0 frames.
INSTANTIATE_TEST_SUITE_P(
    Cases, WavReaderGoodTest,
    ::testing::Values(GoodCase{"CanonicalStereo16",
                               Riff(36 + 400, {Chunk("fmt ", FmtPayload(2, 44100, 16)),
                                               Chunk("data", Frames(100, 4))}),
                               2, 44100, 16, 0, 100},
                      GoodCase{"Mono8Bit",
                               Riff(36 + 50, {Chunk("fmt ", FmtPayload(1, 8000, 8)),
                                              Chunk("data", Frames(50, 1))}),
                               1, 8000, 8, 0, 50},
                      GoodCase{"StreamingSizesReadToTheEnd",
                               Riff(0xFFFFFFFF, {Chunk("fmt ", FmtPayload(2, 48000, 16)),
                                                 Concat(DataHeader(0xFFFFFFFF), Frames(1234, 4))}),
                               2, 48000, 16, 0, 1234},
                      GoodCase{"UnknownChunksAreSkippedWithTheirPadByte",
                               Riff(0, {kListOdd, Chunk("fmt ", FmtPayload(1, 22050, 16)), kListOdd,
                                        Chunk("fact", Bytes(4, 0)), Chunk("data", Frames(10, 2))}),
                               1, 22050, 16, 0, 10},
                      GoodCase{
                          "LongFmtChunkWithCbSize",
                          Riff(0, {Chunk("fmt ", Concat(FmtPayload(2, 32000, 16), Bytes{0, 0})),
                                   Chunk("data", Frames(3, 4))}),
                          2, 32000, 16, 0, 3},
                      GoodCase{"ExtensiblePcmKeepsTheChannelMask",
                               Riff(0, {Chunk("fmt ", ExtensibleFmt(6, 48000, 0x3F, 1)),
                                        Chunk("data", Frames(5, 12))}),
                               6, 48000, 16, 0x3F, 5},
                      GoodCase{
                          "DeclaredSizeStopsBeforeTrailingChunks",
                          Riff(0, {Chunk("fmt ", FmtPayload(2, 44100, 16)),
                                   Chunk("data", Frames(8, 4)), Chunk("LIST", Bytes(40, 'x'))}),
                          2, 44100, 16, 0, 8},
                      GoodCase{"InputShorterThanDeclaredEndsTheSound",
                               Riff(0, {Chunk("fmt ", FmtPayload(2, 44100, 16)),
                                        Concat(DataHeader(4000), Frames(25, 4))}),
                               2, 44100, 16, 0, 25},
                      GoodCase{"PartialFrameAtTheEndIsDropped",
                               Riff(0, {Chunk("fmt ", FmtPayload(2, 44100, 16)),
                                        Concat(DataHeader(0xFFFFFFFF), Bytes(4 * 9 + 3, 0))}),
                               2, 44100, 16, 0, 9},
                      GoodCase{"EmptyDataChunk",
                               Riff(36, {Chunk("fmt ", FmtPayload(1, 44100, 16)), DataHeader(0)}),
                               1, 44100, 16, 0, 0},
                      GoodCase{"TwentyFourBit",
                               Riff(0, {Chunk("fmt ", FmtWith(1, 2, 96000, 6, 24)),
                                        Concat(DataHeader(0xFFFFFFFF), Frames(11, 6))}),
                               2, 96000, 24, 0, 11},
                      GoodCase{"FloatSamples",
                               Riff(0, {Chunk("fmt ", FmtWith(3, 2, 44100, 8, 32)),
                                        Concat(DataHeader(0xFFFFFFFF), Frames(7, 8))}),
                               2, 44100, 32, 0, 7, true},
                      GoodCase{"ExtensibleFloat",
                               Riff(0, {Chunk("fmt ", ExtensibleFmt(2, 48000, 3, 3, 32)),
                                        Chunk("data", Frames(4, 8))}),
                               2, 48000, 32, 3, 4, true}),
    [](const auto& p) { return std::string(p.param.name); });

struct BadCase {
  const char* name;
  Bytes wav;
};

void PrintTo(const BadCase& c, std::ostream* os) {
  *os << c.name;
}

class WavReaderBadTest : public ::testing::TestWithParam<BadCase> {};

// Beyond the refusal itself, the reason must be present and free of newlines, because ProgramMain
// prints it as a single line.
TEST_P(WavReaderBadTest, RejectsTheHeaderWithAOneLineReason) {
  MemoryInput input(GetParam().wav);
  ASSERT_NE(input.get(), nullptr);
  WavReader reader(input.get());
  const Status header = reader.ReadHeader();
  ASSERT_FALSE(header.ok());
  EXPECT_FALSE(header.message().empty());
  EXPECT_EQ(header.message().find('\n'), std::string::npos);
}

// The data chunk that follows is well formed, so the fmt payload is the only ground for refusing
// the stream.
Bytes WithFmt(const Bytes& fmt) {
  return Riff(0, {Chunk("fmt ", fmt), Chunk("data", Frames(4, 4))});
}

Bytes Text(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// Each stream breaks one step of the header. Twenty bits fail on the sample size before the align
// is compared. Zero channels come with an align of 0, which would agree with the computed frame
// size, so the channel check has to catch them. A 16-bit stereo frame has 4 bytes, so an align of
// 3 is refused. The skipped chunk declares 65535 bytes but has 3, and the cut fmt chunk declares
// 16 but has 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, WavReaderBadTest,
    ::testing::Values(BadCase{"Empty", {}},
                      BadCase{"Garbage", Text("this is not a wave file at all, just some text")},
                      BadCase{"BigEndianRifx", Concat(Text("RIFX"), Bytes(40, 0))},
                      BadCase{"NotWave", Concat(Concat(Text("RIFF"), Bytes{0x24, 0, 0, 0}),
                                                Concat(Text("AVI "), Bytes(40, 0)))},
                      BadCase{"ShortFmtChunk",
                              Riff(0, {Chunk("fmt ", Bytes(14, 0)), Chunk("data", Bytes(4, 0))})},
                      BadCase{"DoubleSamples", WithFmt(FmtWith(3, 2, 44100, 16, 64))},
                      BadCase{"TwentyBit", WithFmt(FmtWith(1, 2, 44100, 6, 20))},
                      BadCase{"AdpcmSamples", WithFmt(FmtWith(2, 2, 44100, 4, 4))},
                      BadCase{"ZeroChannels", WithFmt(FmtWith(1, 0, 44100, 0, 16))},
                      BadCase{"ZeroSampleRate", WithFmt(FmtWith(1, 2, 0, 4, 16))},
                      BadCase{"BlockAlignDisagrees", WithFmt(FmtWith(1, 2, 44100, 3, 16))},
                      BadCase{"ExtensibleAdpcm", WithFmt(ExtensibleFmt(2, 44100, 3, 2))},
                      BadCase{"DataBeforeFmt", Riff(0, {Chunk("data", Frames(4, 4)),
                                                        Chunk("fmt ", FmtPayload(2, 44100, 16))})},
                      BadCase{"NoDataChunk", Riff(0, {Chunk("fmt ", FmtPayload(2, 44100, 16))})},
                      BadCase{"EndsInsideASkippedChunk",
                              Concat(Riff(0, {Chunk("fmt ", FmtPayload(2, 44100, 16))}),
                                     Concat(Text("LIST"), Bytes{0xFF, 0xFF, 0, 0, 1, 2, 3}))},
                      BadCase{
                          "EndsInsideTheFmtChunk",
                          Concat(Riff(0, {}), Concat(Text("fmt "), Bytes{0x10, 0, 0, 0, 1, 0}))}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace sonvia::enc
