/*
 * Tests the MP4 index by building it in memory and reading fields at fixed distances from the box
 * types. Frames go through Begin and Write into a temporary file, but the tests call Moov directly
 * instead of Finish, so they can pick the media offset and the offset width themselves. Two small
 * helpers find a box and read its big-endian numbers.
 */
#include "Mp4Writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Files.h"
#include "TempDir.h"

namespace sonvia::enc {
namespace {

using test::Bytes;

// Reads up to 8 bytes, most significant first: 00 00 04 18 gives 4 * 256 + 24 = 1048.
std::uint64_t Be(const Bytes& b, std::size_t at, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i)
    v = (v << 8) | b[at + static_cast<std::size_t>(i)];
  return v;
}

// The body of the first box of type (searched anywhere in bytes), after its full-box header.
std::optional<std::size_t> FullBox(const Bytes& bytes, const char* type) {
  const std::string t(type, 4);
  // Starts at 4 because a box's size stands in front of its type. The result skips 4 type bytes
  // and 4 bytes of version and flags. The search does not follow the box structure; it takes the
  // first match.
  for (std::size_t i = 4; i + 8 <= bytes.size(); ++i) {
    if (std::string(bytes.begin() + static_cast<long>(i),
                    bytes.begin() + static_cast<long>(i) + 4) == t)
      return i + 8;
  }
  return std::nullopt;
}

const Mp4Track kTrack{44100, {0x12, 0x10}, 1024};

// Frames of 1000 bytes: a megabyte holds 1048 of them.
TEST(Mp4Writer, ChunksHoldAtMostAMegabyteAndCoverEveryFrame) {
  test::TempDir dir;
  Result<OutputFile> out = OutputFile::Create(dir.File("a.m4a"));
  ASSERT_TRUE(out.ok()) << out.message();
  Mp4Writer mp4(out.value(), kTrack, true);
  ASSERT_TRUE(mp4.Begin().ok());
  const std::vector<std::uint8_t> frame(1000, 0xAB);
  for (int i = 0; i < 2500; ++i)
    ASSERT_TRUE(mp4.Write(frame, 1024).ok());

  const Bytes moov = mp4.Moov({}, 4000, false);
  const auto stsc = FullBox(moov, "stsc");
  ASSERT_TRUE(stsc);
  // 1048 frames are 1,048,000 bytes; one more would pass 1,048,576. So 2500 frames split into
  // 1048, 1048 and 404. stsc lists only changes: an entry is 12 bytes and begins with the first
  // chunk it holds for, so the second entry starts at chunk 3.
  ASSERT_EQ(Be(moov, *stsc, 4), 2u);  // 1048 frames per chunk, then 404 in the last one
  EXPECT_EQ(Be(moov, *stsc + 4, 4), 1u);
  EXPECT_EQ(Be(moov, *stsc + 8, 4), 1048u);
  EXPECT_EQ(Be(moov, *stsc + 16, 4), 3u);
  EXPECT_EQ(Be(moov, *stsc + 20, 4), 404u);
  const auto stco = FullBox(moov, "stco");
  ASSERT_TRUE(stco);
  ASSERT_EQ(Be(moov, *stco, 4), 3u);
  EXPECT_EQ(Be(moov, *stco + 4, 4), 4000u);
  EXPECT_EQ(Be(moov, *stco + 8, 4), 4000u + 1048000u);
  EXPECT_EQ(Be(moov, *stco + 12, 4), 4000u + 2096000u);
  const auto stts = FullBox(moov, "stts");
  ASSERT_TRUE(stts);
  EXPECT_EQ(Be(moov, *stts, 4), 1u);
  EXPECT_EQ(Be(moov, *stts + 4, 4), 2500u);
  EXPECT_EQ(Be(moov, *stts + 8, 4), 1024u);
  const auto elst = FullBox(moov, "elst");
  ASSERT_TRUE(elst);
  // The edit's length is in milliseconds and leaves out the priming: (2,560,000 - 1024) * 1000 /
  // 44100 is 58026.67, so 58027 is expected. The next field, the start in the media, skips those
  // same 1024 samples.
  EXPECT_EQ(Be(moov, *elst + 4, 4), (2500u * 1024 - 1024) * 1000 / 44100 + 1);  // rounded up
  EXPECT_EQ(Be(moov, *elst + 8, 4), 1024u);
  EXPECT_FALSE(FullBox(moov, "co64"));
}

// Only the offset passed to Moov is large; no such file is written. 5,000,000,000 exceeds the
// 32-bit limit of 4,294,967,295, so co64 with 8-byte entries must replace stco.
TEST(Mp4Writer, OffsetsPastFourGigabytesUse64Bits) {
  test::TempDir dir;
  Result<OutputFile> out = OutputFile::Create(dir.File("a.mp4"));
  ASSERT_TRUE(out.ok()) << out.message();
  Mp4Writer mp4(out.value(), kTrack, false);
  ASSERT_TRUE(mp4.Begin().ok());
  ASSERT_TRUE(mp4.Write(std::vector<std::uint8_t>(10, 1), 1024).ok());
  const Bytes moov = mp4.Moov({}, 5'000'000'000, true);
  EXPECT_FALSE(FullBox(moov, "stco"));
  const auto co64 = FullBox(moov, "co64");
  ASSERT_TRUE(co64);
  EXPECT_EQ(Be(moov, *co64, 4), 1u);
  EXPECT_EQ(Be(moov, *co64 + 4, 8), 5'000'000'000u);
}

// A lone number gives a total of 0. Zero or text without a leading number writes no trkn at all.
// Moov is called without Begin or any frame, which it has to allow.
TEST(Mp4Writer, TrackNumbersFollowFfmpegsReading) {
  struct Case {
    const char* value;
    std::optional<std::pair<int, int>> written;
  };
  for (const Case& c : {Case{"7", std::pair{7, 0}}, Case{"3/12", std::pair{3, 12}},
                        Case{"0", std::nullopt}, Case{"-Rock", std::nullopt}}) {
    test::TempDir dir;
    Result<OutputFile> out = OutputFile::Create(dir.File("a.m4a"));
    ASSERT_TRUE(out.ok()) << out.message();
    Mp4Writer mp4(out.value(), kTrack, true);
    const Bytes moov = mp4.Moov({{"track", c.value}}, 100, false);
    const auto trkn = FullBox(moov, "trkn");
    ASSERT_EQ(trkn.has_value(), c.written.has_value()) << c.value;
    if (!trkn) continue;
    // Past trkn's type and the data box's size: "data", type, locale, then 0, track, total, 0.
    EXPECT_EQ(Be(moov, *trkn + 14, 2), static_cast<std::uint64_t>(c.written->first)) << c.value;
    EXPECT_EQ(Be(moov, *trkn + 16, 2), static_cast<std::uint64_t>(c.written->second)) << c.value;
  }
}

}  // namespace
}  // namespace sonvia::enc
