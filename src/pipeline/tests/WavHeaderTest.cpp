/*
 * Checks the 44-byte WAV header field by field at its fixed offsets, for several PCM formats, and
 * the little-endian writer PutLe32.
 */
#include "WavHeader.h"

#include <gtest/gtest.h>

#include <cstring>

namespace sonvia {
namespace {

// Starts with the highest byte and shifts, so the result does not depend on the machine's byte
// order: 44 AC 00 00 reads as 0xAC44, 44100. A width above 4 would not fit the result.
std::uint32_t Le(const std::array<std::uint8_t, 44>& h, std::size_t at, int width) {
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i)
    value = value << 8 | h[at + static_cast<std::size_t>(i)];
  return value;
}

struct HeaderCase {
  std::uint16_t channels;
  std::uint32_t rate;
  std::uint16_t bits;
  // Written out rather than calculated: six 16-bit channels take 12 bytes a frame, and 48000
  // frames 576000 bytes a second.
  std::uint32_t blockAlign;
  std::uint32_t byteRate;
};

class WavHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(WavHeaderTest, LaysOutTheCanonicalFields) {
  const HeaderCase& c = GetParam();
  // The sizes belong together: 964 bytes of sound and the 36 header bytes after the first eight
  // make 1000.
  const auto h = MakeWavHeader(c.channels, c.rate, c.bits, 1000, 964);
  EXPECT_EQ(std::memcmp(&h[0], "RIFF", 4), 0);
  EXPECT_EQ(Le(h, 4, 4), 1000U);
  EXPECT_EQ(std::memcmp(&h[8], "WAVEfmt ", 8), 0);
  EXPECT_EQ(Le(h, 16, 4), 16U);
  EXPECT_EQ(Le(h, 20, 2), 1U);
  EXPECT_EQ(Le(h, 22, 2), c.channels);
  EXPECT_EQ(Le(h, 24, 4), c.rate);
  EXPECT_EQ(Le(h, 28, 4), c.byteRate);
  EXPECT_EQ(Le(h, 32, 2), c.blockAlign);
  EXPECT_EQ(Le(h, 34, 2), c.bits);
  EXPECT_EQ(std::memcmp(&h[36], "data", 4), 0);
  EXPECT_EQ(Le(h, 40, 4), 964U);
}

INSTANTIATE_TEST_SUITE_P(Formats, WavHeaderTest,
                         ::testing::Values(HeaderCase{2, 44100, 16, 4, 176400},
                                           HeaderCase{1, 22050, 8, 1, 22050},
                                           HeaderCase{6, 48000, 16, 12, 576000},
                                           HeaderCase{1, 96000, 16, 2, 192000}));

TEST(PutLe32Test, WritesLeastSignificantByteFirst) {
  std::uint8_t out[4] = {};
  PutLe32(out, 0xFFFFFFFF);
  // The AND is 0xFF only if all four bytes are.
  EXPECT_EQ(out[0] & out[1] & out[2] & out[3], 0xFF);
  PutLe32(out, 0x12345678);
  EXPECT_EQ(out[0], 0x78);
  EXPECT_EQ(out[1], 0x56);
  EXPECT_EQ(out[2], 0x34);
  EXPECT_EQ(out[3], 0x12);
}

}  // namespace
}  // namespace sonvia
