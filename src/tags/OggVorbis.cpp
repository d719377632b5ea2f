#include "OggVorbis.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "ByteReader.h"
#include "TextCodec.h"
#include "TextRules.h"

namespace sonvia {
namespace {

constexpr std::int64_t kIdentOffset = 28;
constexpr std::size_t kIdentSize = 30;
constexpr std::size_t kSearchSize = 250;
constexpr std::size_t kTextBytes = 250;
// A comment list holds a few dozen comments; reading ends after this many.
constexpr std::int64_t kMaxComments = 1 << 16;
constexpr int kTailWindows = 50;

// Raw texts: the vendor string, then one slot per wanted comment name.
enum Slot : std::size_t {
  kVendor,
  kTitle,
  kArtist,
  kAlbum,
  kTrackNumber,
  kDate,
  kGenre,
  kComment,
  kSlotCount
};
using RawTexts = std::array<std::string, kSlotCount>;
constexpr std::array<std::string_view, kSlotCount - 1> kNames = {
    "TITLE", "ARTIST", "ALBUM", "TRACKNUMBER", "DATE", "GENRE", "COMMENT"};

constexpr std::array<std::uint8_t, 7> kIdentSignature = {1, 'v', 'o', 'r', 'b', 'i', 's'};
constexpr std::array<std::uint8_t, 7> kCommentSignature = {3, 'v', 'o', 'r', 'b', 'i', 's'};
constexpr std::array<std::uint8_t, 4> kCapture = {'O', 'g', 'g', 'S'};

// One length-prefixed text: at most its first 250 bytes, trimmed; the rest is passed over.
bool ReadText(tags::FileCursor& cursor, std::string& text) {
  std::uint32_t length = 0;
  if (!cursor.ReadU32LE(length)) return false;
  const std::size_t wanted = std::min<std::size_t>(length, kTextBytes);
  std::array<std::uint8_t, kTextBytes> bytes{};
  if (!cursor.Read(std::span(bytes).first(wanted))) return false;
  cursor.Skip(length - wanted);
  text = tags::TrimBlank(std::string_view(reinterpret_cast<const char*>(bytes.data()), wanted));
  return true;
}

// NAME=value goes to the slot of a wanted name (a later one wins); a text without "=" is the
// vendor string while that is still empty.
void Assign(const std::string& text, RawTexts& raw) {
  const std::size_t eq = text.find('=');
  if (eq == std::string::npos) {
    if (raw[kVendor].empty()) raw[kVendor] = text;
    return;
  }
  const std::string name = tags::AsciiUpper(std::string_view(text).substr(0, eq));
  const auto it = std::find(kNames.begin(), kNames.end(), name);
  if (it != kNames.end())
    raw[kTitle + static_cast<std::size_t>(it - kNames.begin())] = text.substr(eq + 1);
}

// Offset of the comment list: behind the comment header's signature in the first 250 bytes.
std::int64_t FindCommentList(tags::FileReader& file) {
  std::array<std::uint8_t, kSearchSize> head{};
  if (!file.ReadAt(0, head)) return -1;
  const tags::ByteView view(head);
  for (std::size_t pos = 0; pos + kCommentSignature.size() <= kSearchSize; ++pos) {
    if (view.Matches(pos, kCommentSignature)) {
      return static_cast<std::int64_t>(pos + kCommentSignature.size());
    }
  }
  return -1;
}

// The vendor string and the comments, read as one run of bytes; a failed read ends the list.
RawTexts ReadComments(tags::FileReader& file) {
  RawTexts raw;
  const std::int64_t start = FindCommentList(file);
  if (start < 0) return raw;
  tags::FileCursor cursor(file, start);
  std::string text;
  if (!ReadText(cursor, text)) return raw;
  Assign(text, raw);
  std::uint32_t count = 0;
  if (!cursor.ReadU32LE(count)) return raw;
  const std::int64_t comments =
      std::min<std::int64_t>(static_cast<std::int32_t>(count), kMaxComments);
  for (std::int64_t i = 0; i < comments && ReadText(cursor, text); ++i)
    Assign(text, raw);
  return raw;
}

// Low half of the granule position of the page found searching backwards from the end.
std::int32_t LastGranule(tags::FileReader& file) {
  for (int i = 1; i <= kTailWindows; ++i) {
    const std::int64_t start = file.Size() - 240 * static_cast<std::int64_t>(i) - 10;
    std::array<std::uint8_t, 250> window{};
    if (start < 0 || !file.ReadAt(start, window)) return 0;
    const tags::ByteView view(window);
    for (std::size_t pos = 0; pos <= 240; ++pos) {
      std::uint32_t granule = 0;
      if (view.Matches(pos, kCapture) && view.U32LE(pos + 6, granule)) {
        return static_cast<std::int32_t>(granule);
      }
    }
  }
  return 0;
}

std::string Utf8Text(const std::string& raw) {
  return tags::Utf16ToUtf8(tags::DecodeUtf8Units(raw));
}

}  // namespace

bool TOggVorbis::ReadFromFile(const std::string& fileName) {
  r_ = Results{};
  tags::FileReader file;
  std::array<std::uint8_t, kIdentSize> ident{};
  if (!file.Open(fileName) || !file.ReadAt(kIdentOffset, ident)) return false;
  const tags::ByteView view(ident);
  if (!view.Matches(0, kIdentSignature)) return true;

  r_.vorbisFound = true;
  r_.fileSize = file.Size();
  r_.channels = ident[11] == 1 || ident[11] == 2 ? ident[11] : 0;
  std::uint32_t rate = 0;
  std::uint32_t nominal = 0;
  view.U32LE(12, rate);
  view.U32LE(20, nominal);
  r_.sampleRate = rate >= 8000 && rate <= 48000 ? static_cast<std::uint16_t>(rate) : 0;
  nominal /= 1000;
  r_.nominalBitRate = nominal >= 16 && nominal <= 350 ? static_cast<std::uint16_t>(nominal) : 0;

  const RawTexts raw = ReadComments(file);
  r_.title = Utf8Text(raw[kTitle]);
  r_.artist = Utf8Text(raw[kArtist]);
  r_.album = Utf8Text(raw[kAlbum]);
  r_.date = Utf8Text(raw[kDate]);
  r_.genre = Utf8Text(raw[kGenre]);
  r_.comment = Utf8Text(raw[kComment]);
  r_.vendor = Utf8Text(raw[kVendor]);
  r_.track = tags::TrackNumber(raw[kTrackNumber]);
  r_.sampleCount = LastGranule(file);
  return true;
}

}  // namespace sonvia
