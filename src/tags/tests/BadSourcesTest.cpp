/*
 * Feeds damaged and malformed media files to ReadSourceTagCells and ReadCarriedTags and checks
 * that they do not hang, return invalid UTF-8 or exceed the picture limit. Typically a test takes
 * a sample or a built tag, overwrites a size or count with Patched or shortens the file with
 * Prefix, writes it under the wanted extension and passes the path to ExpectHarmless. Where the
 * outcome is known, the cells or carried properties are compared directly. One test also sends WMA
 * files through CarryTags, which has to refuse them.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "CarriedTags.h"
#include "Files.h"
#include "SourceTagCells.h"
#include "TagBlocks.h"
#include "TagBuilders.h"
#include "TagPass.h"
#include "TextCodec.h"

namespace sonvia {
namespace {

using namespace std::string_literals;
using testing::B;
using testing::Bytes;
using testing::RealFile;
using testing::TempDir;
using testing::operator+;
using Cells = std::array<std::string, 6>;

// The cells of a file that was read but holds no tags: the last one is "0", not empty. This
// differs from std::nullopt, which stands for a file that gave no cells at all.
const Cells kEmpty = {"", "", "", "", "", "0"};
const char* const kNewTypes[] = {".wav", ".aac",  ".mp4", ".m4a", ".mp1", ".mp2", ".aiff",
                                 ".aif", ".flac", ".mpc", ".ape", ".oga", ".opus"};

bool IsUtf8(const std::string& text) {
  return tags::SanitizeUtf8(text) == text;
}

// Reads the file both ways; whatever comes out is valid UTF-8.
void ExpectHarmless(const std::string& path) {
  // No cells is an acceptable answer here; a crash or a sanitizer report inside either reader is
  // what would fail the test.
  if (const auto cells = ReadSourceTagCells(path)) {
    for (const std::string& cell : *cells)
      EXPECT_TRUE(IsUtf8(cell)) << path;
  }
  const CarriedTags carried = ReadCarriedTags(path);
  for (const auto& [key, values] : carried.properties) {
    EXPECT_TRUE(IsUtf8(key)) << path;
    for (const std::string& value : values)
      EXPECT_TRUE(IsUtf8(value)) << path;
  }
  for (const CoverPicture& picture : carried.pictures) {
    EXPECT_LE(picture.data.size(), kMaxPictureBytes) << path;
    EXPECT_TRUE(IsUtf8(picture.description)) << path;
  }
}

// Overwrites bytes in a copy and keeps the length, so all other offsets stay valid. The patch has
// to fit: at + bytes.size() must not exceed the file's size.
Bytes Patched(Bytes file, std::size_t at, const Bytes& bytes) {
  std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
  return file;
}

// Gives the offset of the first match. Without a match the expectation fails but the test goes on
// with the file's size as offset, which Patched cannot use.
std::size_t Find(const Bytes& file, const std::string& text) {
  const auto it = std::search(file.begin(), file.end(), text.begin(), text.end());
  EXPECT_NE(it, file.end()) << text;
  return static_cast<std::size_t>(it - file.begin());
}

TEST(BadSourcesTest, FifoFolderAndMissingFileAreRefusedWithoutBlocking) {
  const TempDir dir;
  for (const char* ext : kNewTypes) {
    // Nobody writes to this FIFO, so a plain blocking open for reading would never return.
    const std::string fifo = dir.PathOf(std::string("fifo") + ext);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir.PathOf(std::string("folder") + ext);
    std::filesystem::create_directory(folder);
    for (const std::string& path : {fifo, folder, dir.PathOf(std::string("missing") + ext)}) {
      // Reading on a thread of its own lets the test notice a hang instead of hanging with it.
      auto reading = std::async(std::launch::async, [&path] {
        return std::make_pair(ReadSourceTagCells(path), ReadCarriedTags(path).empty());
      });
      if (reading.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        // Unblock a reader stuck in open, then fail.
        ::close(::open(path.c_str(), O_WRONLY | O_NONBLOCK));
        // FAIL returns from the test, and the destructor of a std::async future waits for its
        // thread; a reader still stuck in open would block right here.
        FAIL() << "reading " << path << " blocked";
      }
      const auto [cells, carriedEmpty] = reading.get();
      EXPECT_EQ(cells, std::nullopt) << path;
      EXPECT_TRUE(carriedEmpty) << path;
    }
  }
}

TEST(BadSourcesTest, EmptyAndGarbageFilesGiveNoTag) {
  const TempDir dir;
  for (const char* ext : kNewTypes) {
    // Besides nothing, all ones and all zeros, this tries a lone ID3v2 header. Its four size bytes
    // carry seven bits each, so 7F 7F 7F 7F claims 268435455 bytes that are not there. The s
    // suffix keeps the NUL bytes in the literal.
    for (const Bytes& bytes : {Bytes{}, testing::Fill(3000, 0xFF), testing::Fill(3000, 0x00),
                               B("ID3\x04\x00\x00\x7F\x7F\x7F\x7F"s)}) {
      const std::string path = dir.Write(std::string("bad") + ext, bytes);
      const auto cells = ReadSourceTagCells(path);
      // A reader may refuse the file or find it untagged; both are correct.
      EXPECT_TRUE(!cells || *cells == kEmpty) << ext;
      EXPECT_TRUE(ReadCarriedTags(path).empty()) << ext;
    }
  }
}

TEST(BadSourcesTest, RealBrokenFilesAreReadSafely) {
  // The truncated MP4 still gives its artist, while the others are read as untagged.
  const std::vector<std::pair<const char*, std::optional<Cells>>> cases = {
      {"broken-truncated-64bit.mp4", Cells{"Foobarella", "", "", "", "", "0"}},
      {"broken-too-short-block.flac", kEmpty},
      {"broken-zerodiv.ape", kEmpty},
      {"broken-segfault.mpc", kEmpty},
      {"broken-segfault.wav", kEmpty},
  };
  for (const auto& [sample, cells] : cases) {
    EXPECT_EQ(ReadSourceTagCells(RealFile(sample)), cells) << sample;
    // What can be read is carried.
    const CarriedTags carried = ReadCarriedTags(RealFile(sample));
    // Dereferencing needs cells in each case above; a case with std::nullopt would have to be
    // handled separately.
    EXPECT_EQ(carried.First("ARTIST"), (*cells)[0]) << sample;
    EXPECT_TRUE(carried.pictures.empty()) << sample;
  }
}

TEST(BadSourcesTest, TaggedFilesCutShortAnywhereAreReadSafely) {
  const TempDir dir;
  const std::vector<std::pair<const char*, const char*>> samples = {
      {"flac-vorbiscomment.flac", ".flac"},  {"m4a-aac-ilst.m4a", ".mp4"},
      {"aac-adts-id3v24-id3v1.aac", ".aac"}, {"mpc-sv7-apev2.mpc", ".mpc"},
      {"ape-399-apev2.ape", ".ape"},         {"wav-s16-44k-listinfo.wav", ".wav"},
      {"aiff-s16-id3chunk.aif", ".aiff"},    {"aiff-s8-stereo.aiff", ".aiff"}};
  for (const auto& [sample, ext] : samples) {
    const Bytes file = test::ReadFile(RealFile(sample));
    // n runs 0, 7, 14 up to 4102, the first multiple of 7 past 4095, and then 4313, 4524 and so
    // on. A step of 7 shifts against four-byte fields, so cuts fall at each position within them.
    ASSERT_FALSE(file.empty()) << sample;
    // Every length up to 4 KiB and a few hundred more, through the tags at either end.
    for (std::size_t n = 0; n < file.size(); n += n < 4096 ? 7 : 211) {
      ExpectHarmless(dir.Write(std::string("cut") + ext, testing::Prefix(file, n)));
    }
  }
}

TEST(BadSourcesTest, FoundInputsAreReadSafely) {
  // Inputs the fuzzer found: a WAV file whose INFO chunk claims 4 GB, WMA headers whose counts
  // run past the end.
  const TempDir dir;
  // Has to match kExtensions in FuzzSourceTags.cpp in order and count, or a seed would be read as
  // another type than the one it was found with.
  static const char* const kTypes[] = {".flac", ".mp4", ".m4a", ".aac", ".wav", ".aiff", ".mp1",
                                       ".mp2",  ".mpc", ".ape", ".mp3", ".ogg", ".wma"};
  for (const auto& entry : std::filesystem::directory_iterator(std::string(SONVIA_TESTDATA_DIR) +
                                                               "/tags/seeds/sourcetags")) {
    if (!entry.path().filename().string().starts_with("found-")) continue;
    const Bytes seed = test::ReadFile(entry.path().string());
    ASSERT_FALSE(seed.empty());
    // The first byte only selects the type, so the file starts at the second.
    ExpectHarmless(dir.Write(std::string("found") + kTypes[seed[0] % 13],
                             Bytes(seed.begin() + 1, seed.end())));
  }
}

TEST(BadSourcesTest, HostileFlacMetadataIsReadSafely) {
  const TempDir dir;
  // The count sits behind the vendor's four-byte length and its text, the first comment's length
  // right after the count. The patches at 10 and 14 therefore rely on a vendor text of six bytes:
  // 4 + 6 = 10.
  const Bytes comment = testing::VorbisCommentData({"TITLE=Titel", "ARTIST=Künstler"});
  // The 64 data bytes end the block and their four-byte length stands just before them, which is
  // why the patch goes to size - 68.
  const Bytes picture = testing::FlacPictureData(3, "image/png", "d", testing::Fill(64, 1));
  const std::vector<Bytes> files = {
      // A comment block that runs past the end of the file.
      testing::Prefix(testing::FlacFile({testing::FlacBlock(4, comment, true, 4000)}), 70),
      // A picture whose data length is far beyond its block, then the comments.
      testing::FlacFile(
          {testing::FlacBlock(6, Patched(picture, picture.size() - 68, testing::U32BE(0xFFFFFFF0)),
                              false),
           testing::FlacBlock(4, comment, true)}),
      // A comment count of four billion.
      testing::FlacFile(
          {testing::FlacBlock(4, Patched(comment, 10, testing::U32LE(0xFFFFFFFF)), true)}),
      // A comment length beyond its block.
      testing::FlacFile(
          {testing::FlacBlock(4, Patched(comment, 14, testing::U32LE(0x7FFFFFFF)), true)}),
      // No block with the last flag, only zero-length padding blocks.
      testing::FlacFile({testing::FlacBlock(1, {}, false), testing::FlacBlock(1, {}, false)}),
  };
  for (const Bytes& file : files)
    ExpectHarmless(dir.Write("hostile.flac", file));
  // A good block after a broken picture still gives its texts.
  const auto cells = ReadSourceTagCells(dir.Write("picture.flac", files[1]));
  // Stops here when there are no cells, as the next line dereferences them.
  ASSERT_TRUE(cells);
  EXPECT_EQ((*cells)[1], "Titel");
}

TEST(BadSourcesTest, MalformedMp4AtomsAreReadSafely) {
  const TempDir dir;
  const Bytes m4a = test::ReadFile(RealFile("m4a-aac-ilst.m4a"));
  // An MP4 atom starts with a four-byte big-endian size, followed by its name, so the size is four
  // bytes before the match.
  const std::size_t moov = Find(m4a, "moov") - 4;
  const std::size_t ilst = Find(m4a, "ilst") - 4;
  const std::size_t data = Find(m4a, "data") - 4;
  // An atom's header takes 8 bytes, so a size of 3 is too small even for that, and 9 leaves a
  // single byte of content. Size 0 means up to the end of the file. Size 1 announces a 64-bit size
  // behind the name, here the largest possible. The others reach past the end, and the last file
  // stops 12 bytes into the content of ilst.
  const std::vector<Bytes> files = {
      Patched(m4a, moov, testing::U32BE(0xFFFFFFFF)),
      Patched(m4a, moov, testing::U32BE(3)),
      Patched(m4a, ilst, testing::U32BE(0)),
      Patched(
          m4a, ilst,
          testing::U32BE(1) + B("ilst") + testing::U32BE(0xFFFFFFFF) + testing::U32BE(0xFFFFFFFF)),
      Patched(m4a, data, testing::U32BE(0x7FFFFFFF)),
      Patched(m4a, data, testing::U32BE(9)),
      testing::Prefix(m4a, ilst + 20),
  };
  for (const Bytes& file : files)
    ExpectHarmless(dir.Write("hostile.mp4", file));
}

TEST(BadSourcesTest, HostileApeTagsAreReadSafely) {
  const TempDir dir;
  const Bytes ape = test::ReadFile(RealFile("ape-399-notags.ape"));
  const Bytes mpc = test::ReadFile(RealFile("mpc-sv7-click-notags.mpc"));
  const Bytes item = B("Künstler");
  const Bytes good = testing::ApeTag({{"Artist", item}});
  // The patch offsets follow the APEv2 layout: a 32-byte header, then the first item, which begins
  // with its value size. The footer is the last 32 bytes, with the tag size behind an 8-byte
  // signature and a 4-byte version, hence + 12.
  const std::vector<Bytes> tags = {
      // Item counts far beyond what the tag holds.
      testing::ApeTag({{"Artist", item}}, 0xFFFFFFFF),
      testing::ApeTag({{"Artist", item}}, 100000000),
      // A cover item without the NUL behind its file name.
      testing::ApeTag({{"Cover Art (Front)", B("no name"), true}}),
      // An item value size, and the footer's tag size, beyond the file.
      Patched(good, 32, testing::U32LE(0xFFFFFFF0)),
      Patched(good, good.size() - 32 + 12, testing::U32LE(0x7FFFFFFF)),
  };
  for (const Bytes& tag : tags) {
    // APE tags are looked for at the end of a file, so each one is appended, to untagged samples
    // and to filler bytes in place of AAC sound.
    ExpectHarmless(dir.Write("hostile.ape", ape + tag));
    ExpectHarmless(dir.Write("hostile.mpc", mpc + tag));
    ExpectHarmless(dir.Write("hostile.aac", testing::Fill(200, 0xFF) + tag));
  }
}

TEST(BadSourcesTest, WmaCountsRunningPastTheEndAreRefused) {
  // TagLib would read 65535 empty entries past the end of each of these.
  const TempDir dir;
  const Bytes extended = testing::ExtendedContentDescription(
      {testing::StringDescriptor(u"WM/AlbumArtist", u"Ä Künstler")});
  Bytes counted = extended;
  // An ASF object begins with a 16-byte GUID and an 8-byte size, so the 16-bit entry count is at
  // 24 and 25; FF FF makes it 65535.
  counted[24] = 0xFF;
  counted[25] = 0xFF;
  const Bytes good = testing::PlausibleWma({extended});
  // Only two bytes differ between the objects, so both files are equally long and good's size
  // serves for the cut.
  const Bytes cut = testing::Prefix(testing::PlausibleWma({counted}), good.size() - 512);
  // The intact file has to give its album artist; otherwise the empty result below would prove
  // nothing.
  EXPECT_EQ(ReadCarriedTags(dir.Write("good.wma", good)).First("ALBUMARTIST"), "Ä Künstler");
  EXPECT_TRUE(ReadCarriedTags(dir.Write("cut.wma", cut)).empty());
  for (const auto& entry : std::filesystem::directory_iterator(std::string(SONVIA_TESTDATA_DIR) +
                                                               "/tags/seeds/sourcetags")) {
    if (!entry.path().filename().string().starts_with("found-wma")) continue;
    const Bytes seed = test::ReadFile(entry.path().string());
    const std::string path = dir.Write("found.wma", Bytes(seed.begin() + 1, seed.end()));
    EXPECT_TRUE(ReadCarriedTags(path).empty()) << entry.path();
    TagPassRequest request;
    request.output = path;
    request.container = TagContainer::Asf;
    // One cell is filled so that the pass has a tag to write; it must still refuse the file.
    request.cells.artist = "A";
    EXPECT_FALSE(CarryTags(request).ok) << entry.path();
  }
}

TEST(BadSourcesTest, HostileId3v2InOtherContainersIsReadSafely) {
  const TempDir dir;
  // The APIC body is an encoding byte, the MIME type with its NUL, picture type 3 and an empty
  // description, and ends where the image would start.
  const Bytes frames = testing::TextFrame(3, "TIT2", "Titel") +
                       testing::Id3v2Frame(3, "APIC", Bytes{0} + B("image/png") + Bytes{0, 3, 0});
  const std::vector<Bytes> tags = {
      // A frame size beyond the tag, a tag size beyond the file, an APIC without picture.
      testing::Id3v2Tag(3, {B("TIT2") + testing::U32BE(0x7FFFFFF0) + Bytes{0, 0, 0} + B("x")}),
      B("ID3\x03\x00\x00\x7F\x7F\x7F\x7F"s) + frames, testing::Id3v2Tag(3, {frames}),
      testing::Id3v2Tag(4, {frames}, 0x40),  // an extended header flag without the header
  };
  const Bytes aiff = test::ReadFile(RealFile("aiff-s16-id3chunk.aif"));
  for (const Bytes& tag : tags) {
    for (const char* ext : {".aac", ".mp2", ".mp1", ".flac", ".mpc", ".ape"})
      ExpectHarmless(dir.Write(std::string("id3") + ext, tag + testing::Fill(500, 0xFF)));
    // An AIFF chunk has a four-byte name and a four-byte size, so its content starts 8 bytes
    // behind the match. Only the first 40 bytes of the tag go in; the chunk's own size and the
    // rest of its old content stay, so the new header is followed by leftovers of the former tag.
    const std::size_t chunk = Find(aiff, "ID3 ") + 8;
    ExpectHarmless(dir.Write("id3.aiff", Patched(aiff, chunk, testing::Prefix(tag, 40))));
  }
}

}  // namespace
}  // namespace sonvia
