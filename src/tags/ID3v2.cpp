#include "ID3v2.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "ByteReader.h"
#include "ID3v2Text.h"
#include "TextRules.h"

namespace sonvia {
namespace {

constexpr std::size_t kHeaderSize = 10;
constexpr std::size_t kFrameBytes = 250;
// A real tag holds a few dozen frames; the walk ends after this many.
constexpr int kMaxFrames = 1 << 16;

constexpr std::size_t kRows = 16;
enum Row : std::size_t {
  kTitle,
  kArtist,
  kAlbum,
  kTrack,
  kYear,
  kGenre,
  kComment,
  kComposer,
  kEncodedBy,
  kCopyright,
  kLanguage,
  kUserUrl,
  kYearFallback,
  kArtistFallback,
  kTitleFallback,
  kAlbumFallback
};
constexpr std::array<std::string_view, kRows> kFrameIds34 = {
    "TIT2", "TPE1", "TALB", "TRCK", "TYER", "TCON", "COMM", "TCOM",
    "TENC", "TCOP", "TLAN", "WXXX", "TDRC", "TOPE", "TIT1", "TOAL"};
constexpr std::array<std::string_view, kRows> kFrameIds2 = {
    "TT2", "TP1", "TAL", "TRK", "TYE", "TCO", "COM", "TCM",
    "TEN", "TCR", "TLA", "WXX", "TOR", "TOA", "TT1", "TOT"};

// Contents of the wanted frames: the first 250 bytes of the frame, zero-filled; empty for a
// row no frame was met for.
using FrameContents = std::array<std::string, kRows>;

// b0 * 2^21 + b1 * 2^14 + b2 * 2^7 + b3, every byte taken whole.
std::int64_t SevenBitGroups(const std::uint8_t* b) {
  return std::int64_t{b[0]} * 2097152 + std::int64_t{b[1]} * 16384 + std::int64_t{b[2]} * 128 +
         std::int64_t{b[3]};
}

// Frame size from a frame header of the given tag version.
std::int64_t FrameSize(std::uint8_t version, const std::array<std::uint8_t, 10>& header) {
  const tags::ByteView view(header);
  std::uint32_t size = 0;
  if (version == 2) {
    view.U24BE(3, size);
    return size;
  }
  if (version == 4) return SevenBitGroups(header.data() + 4);
  view.U32BE(4, size);
  return size;
}

// The table row of a frame identifier, or kRows for a frame that is not wanted.
std::size_t RowOf(std::uint8_t version, std::string_view id) {
  const auto& ids = version == 2 ? kFrameIds2 : kFrameIds34;
  const auto it = std::find(ids.begin(), ids.end(), id);
  return static_cast<std::size_t>(it - ids.begin());
}

// Walks the frames from behind the header up to the tag size; a later frame of a row wins.
FrameContents WalkFrames(tags::FileReader& file, std::uint8_t version, std::int64_t tagSize) {
  FrameContents contents;
  const std::size_t headerLen = version == 2 ? 6 : 10;
  const std::size_t idLen = version == 2 ? 3 : 4;
  tags::FileCursor cursor(file, kHeaderSize);
  for (int frames = 0; frames < kMaxFrames; ++frames) {
    if (cursor.Pos() >= tagSize || cursor.Pos() >= file.Size()) break;
    std::array<std::uint8_t, 10> header{};
    if (!cursor.Read(std::span(header).first(headerLen))) break;
    if (header[0] < 'A' || header[0] > 'Z') break;
    const std::int64_t size = FrameSize(version, header);
    const std::int64_t dataPos = cursor.Pos();
    std::string content(kFrameBytes, '\0');
    const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(size, kFrameBytes));
    if (!cursor.Read(std::span(reinterpret_cast<std::uint8_t*>(content.data()), wanted))) break;
    const std::string_view id(reinterpret_cast<const char*>(header.data()), idLen);
    const std::size_t row = RowOf(version, id);
    if (row < kRows) contents[row] = std::move(content);
    cursor.Seek(dataPos + size);
  }
  return contents;
}

std::string Trimmed(std::string_view text) {
  return std::string(tags::TrimBlank(text));
}

std::string TrimmedText(const FrameContents& c, std::size_t row) {
  return Trimmed(tags::DecodeTextFrame(c[row]));
}

std::string FirstChoice(const FrameContents& c, std::size_t row, std::size_t fallback) {
  std::string text = TrimmedText(c, row);
  return text.empty() ? TrimmedText(c, fallback) : text;
}

// The first `count` characters of a UTF-8 text.
std::string FirstCharacters(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t chars = 0; end < text.size(); ++end) {
    const bool starts = (static_cast<unsigned char>(text[end]) & 0xC0) != 0x80;
    if (starts && chars++ == count) break;
  }
  return std::string(text.substr(0, end));
}

}  // namespace

bool TID3v2::ReadFromFile(const std::string& fileName) {
  r_ = Results{};
  tags::FileReader file;
  std::array<std::uint8_t, kHeaderSize> header{};
  if (!file.Open(fileName) || !file.ReadAt(0, header)) return false;
  if (header[0] != 'I' || header[1] != 'D' || header[2] != '3') return true;

  r_.tagFound = true;
  r_.version = header[3];
  std::int64_t size = SevenBitGroups(header.data() + 6) + 10;
  if ((header[5] & 0x10) != 0) size += 10;
  if (size > file.Size()) size = 0;
  r_.tagSize = static_cast<std::int32_t>(size);
  if (r_.version < 2 || r_.version > 4 || size == 0) return true;

  const FrameContents c = WalkFrames(file, r_.version, size);
  r_.title = FirstChoice(c, kTitle, kTitleFallback);
  r_.artist = FirstChoice(c, kArtist, kArtistFallback);
  r_.album = FirstChoice(c, kAlbum, kAlbumFallback);
  r_.track = tags::TrackNumber(tags::DecodeTextFrame(c[kTrack]));
  r_.year = TrimmedText(c, kYear);
  if (r_.year.empty()) r_.year = FirstCharacters(TrimmedText(c, kYearFallback), 4);
  r_.genre = std::string(tags::AfterLast(TrimmedText(c, kGenre), ')'));
  r_.comment = Trimmed(tags::DecodeCommentFrame(c[kComment]));
  r_.composer = TrimmedText(c, kComposer);
  r_.encodedBy = TrimmedText(c, kEncodedBy);
  r_.copyright = TrimmedText(c, kCopyright);
  r_.language = TrimmedText(c, kLanguage);
  r_.userUrl = Trimmed(tags::DecodeUrlFrame(c[kUserUrl]));
  return true;
}

}  // namespace sonvia
