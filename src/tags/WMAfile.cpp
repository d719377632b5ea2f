/*
 * Reads the audio figures and tags of an ASF file straight from its header objects. ReadHeader
 * walks the objects and HandleObject passes the four known kinds to their readers, which collect
 * raw values in one FileData. Later objects overwrite what earlier ones stored there. ReadFromFile
 * publishes the collected values, trimmed and converted, once the audio figures look plausible. A
 * failed read ends everything with false, whereas a file that is not ASF or not plausible gives
 * true with the results left at their defaults.
 */
#include "WMAfile.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "ByteReader.h"
#include "TextCodec.h"
#include "TextRules.h"

namespace sonvia {
namespace {

using Guid = std::array<std::uint8_t, 16>;
// The identifiers are held in the byte order of the file, so they can be compared directly with
// the bytes read.
constexpr Guid kHeaderObject = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid kFileProperties = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                  0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid kStreamProperties = {0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11,
                                    0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid kContentDescription = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                      0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid kExtendedContentDescription = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                                              0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};

// Longest text kept, in UTF-16 units; it also fixes the size of the buffer in ReadString.
constexpr std::size_t kMaxUnits = 250;
// A header lists about a dozen objects; the walk ends after this many.
constexpr std::int64_t kMaxObjects = 1 << 16;

// The order must match kDescriptorNames, since a position found there is used as an Entry.
// kEntries is the count and also stands for "no entry".
enum Entry : std::size_t { kTitle, kArtist, kAlbum, kTrack, kYear, kGenre, kComment, kEntries };
// Written in capitals because EntryOf raises the file's names to capitals before comparing.
constexpr std::array<std::u16string_view, kEntries> kDescriptorNames = {
    u"WM/TITLE", u"WM/AUTHOR", u"WM/ALBUMTITLE", u"WM/TRACK",
    u"WM/YEAR",  u"WM/GENRE",  u"WM/DESCRIPTION"};

// Where WM/Track gives no number, the track comes from WM/TrackNumber (as a string such as
// "3" or "3/12", or as a number), which is what most files carry.
constexpr std::u16string_view kTrackNumberName = u"WM/TRACKNUMBER";
constexpr std::uint16_t kStringType = 0;
constexpr std::uint16_t kDwordType = 3;

// What the header walk takes from the file.
struct FileData {
  std::int32_t maxBitRate = 0;
  std::uint16_t channels = 0;
  std::int32_t sampleRate = 0;
  std::int32_t bytesPerSecond = 0;
  std::array<std::u16string, kEntries> tags;
  // Kept apart from the tags, so ReadFromFile can prefer WM/Track whatever order the two come in.
  std::optional<std::int32_t> trackNumber;
};

bool ReadI32At(tags::FileReader& file, std::int64_t pos, std::int32_t& value) {
  tags::FileCursor cursor(file, pos);
  std::uint32_t raw = 0;
  if (!cursor.ReadU32LE(raw)) return false;
  value = static_cast<std::int32_t>(raw);
  return true;
}

// A string of `length` bytes: at most its first 250 UTF-16 units; the rest is passed over.
bool ReadString(tags::FileCursor& cursor, std::uint16_t length, std::u16string& text) {
  // A length of 601 bytes gives 250 units: 500 bytes are read and the other 101 skipped. An odd
  // last byte is skipped in the same way.
  const std::size_t units = std::min<std::size_t>(length / 2, kMaxUnits);
  std::array<std::uint8_t, kMaxUnits * 2> bytes{};
  if (!cursor.Read(std::span(bytes).first(units * 2))) return false;
  text = tags::UnitsFromBytes(std::span(bytes).first(units * 2), false);
  // Leaves the cursor right behind the string, where the next field starts, however much of it was
  // kept.
  cursor.Skip(length - units * 2);
  return true;
}

bool ReadStreamProperties(tags::FileReader& file, std::int64_t start, FileData& data) {
  // The channel count, sample rate and bytes per second stand next to each other from here, so one
  // cursor reads them in sequence.
  tags::FileCursor cursor(file, start + 80);
  std::uint32_t rate = 0;
  std::uint32_t bytesPerSecond = 0;
  if (!cursor.ReadU16LE(data.channels) || !cursor.ReadU32LE(rate) ||
      !cursor.ReadU32LE(bytesPerSecond)) {
    return false;
  }
  data.sampleRate = static_cast<std::int32_t>(rate);
  data.bytesPerSecond = static_cast<std::int32_t>(bytesPerSecond);
  return true;
}

// Title, author, copyright, description, rating; copyright and rating are dropped.
bool ReadContentDescription(tags::FileReader& file, std::int64_t start, FileData& data) {
  // Gives the entry for each string by its position; kEntries marks one that is read and thrown
  // away.
  constexpr std::array<std::size_t, 5> kTargets = {kTitle, kArtist, kEntries, kComment, kEntries};
  tags::FileCursor cursor(file, start + 24);
  std::array<std::uint16_t, 5> lengths{};
  // All five lengths stand before the first string, so they have to be read up front.
  for (std::uint16_t& length : lengths) {
    if (!cursor.ReadU16LE(length)) return false;
  }
  for (std::size_t k = 0; k < lengths.size(); ++k) {
    // An empty string takes no bytes and leaves a value from an earlier object in place.
    if (lengths[k] == 0) continue;
    std::u16string text;
    // Dropped strings are read as well, because the next one starts where this one ends.
    if (!ReadString(cursor, lengths[k], text)) return false;
    if (kTargets[k] < kEntries) data.tags[kTargets[k]] = std::move(text);
  }
  return true;
}

// The entry a descriptor name stands for, kEntries for none.
std::size_t EntryOf(std::u16string_view name) {
  const std::u16string upper = tags::AsciiUpper(tags::TrimBlankUnits(name));
  // An unknown name gives the end of the array, whose distance from the start is kEntries.
  const auto it = std::find(kDescriptorNames.begin(), kDescriptorNames.end(), upper);
  return static_cast<std::size_t>(it - kDescriptorNames.begin());
}

bool ReadDescriptor(tags::FileCursor& cursor, FileData& data) {
  std::uint16_t nameLength = 0;
  std::u16string name;
  std::uint16_t type = 0;
  std::uint16_t valueLength = 0;
  if (!cursor.ReadU16LE(nameLength) || !ReadString(cursor, nameLength, name) ||
      !cursor.ReadU16LE(type) || !cursor.ReadU16LE(valueLength)) {
    return false;
  }
  const bool trackNumber = tags::AsciiUpper(tags::TrimBlankUnits(name)) == kTrackNumberName;
  // A track number stored as a number is taken as it is; with any other length it is skipped below
  // like the other types that are not strings.
  if (trackNumber && type == kDwordType && valueLength == 4) {
    std::uint32_t number = 0;
    if (!cursor.ReadU32LE(number)) return false;
    data.trackNumber = static_cast<std::int32_t>(number);
    return true;
  }
  if (type != kStringType) {
    // The value must be passed over in full, or the next descriptor would be read from the middle
    // of this one.
    cursor.Skip(valueLength);
    return true;
  }
  std::u16string value;
  if (!ReadString(cursor, valueLength, value)) return false;
  if (trackNumber) {
    const std::string text = tags::Utf16ToUtf8(tags::TrimBlankUnits(value));
    // "3/12" gives 3. A text that is no number clears a track number found earlier.
    data.trackNumber = tags::IntegerValue(tags::TrimBlank(tags::BeforeFirst(text, '/')));
    return true;
  }
  const std::size_t entry = EntryOf(name);
  // Replaces an earlier value even when the new one is empty, so the last descriptor of a name
  // wins.
  if (entry < kEntries) data.tags[entry] = std::move(value);
  return true;
}

bool ReadExtendedContentDescription(tags::FileReader& file, std::int64_t start, FileData& data) {
  tags::FileCursor cursor(file, start + 24);
  std::uint16_t count = 0;
  if (!cursor.ReadU16LE(count)) return false;
  for (std::uint16_t i = 0; i < count; ++i) {
    if (!ReadDescriptor(cursor, data)) return false;
  }
  return true;
}

bool HandleObject(tags::FileReader& file, std::int64_t start, const Guid& id, FileData& data) {
  if (id == kFileProperties) return ReadI32At(file, start + 100, data.maxBitRate);
  if (id == kStreamProperties) return ReadStreamProperties(file, start, data);
  if (id == kContentDescription) return ReadContentDescription(file, start, data);
  if (id == kExtendedContentDescription) return ReadExtendedContentDescription(file, start, data);
  // Other objects are no error; the walk goes on behind them.
  return true;
}

// Walks the header objects; false when a read fails, true (with nothing taken) for a file
// that is not ASF.
bool ReadHeader(tags::FileReader& file, FileData& data) {
  Guid id{};
  if (!file.ReadAt(0, id)) return false;
  // With nothing taken, the bit rate stays 0 and IsPlausible turns the file down later.
  if (id != kHeaderObject) return true;
  std::int32_t count = 0;
  if (!ReadI32At(file, 24, count)) return false;
  // The first object follows the header's identifier, size, object count and two more bytes: 16 +
  // 8 + 4 + 2 = 30.
  std::int64_t pos = 30;
  // A count with the top bit set is read as negative, so the loop does not run at all.
  for (std::int64_t n = 0; n < std::min<std::int64_t>(count, kMaxObjects); ++n) {
    const std::int64_t start = pos;
    tags::FileCursor cursor(file, start);
    std::uint32_t size = 0;
    if (!cursor.Read(id) || !cursor.ReadU32LE(size)) return false;
    if (!HandleObject(file, start, id, data)) return false;
    // An object of size 0 would be read again and again, to the same effect.
    if (size == 0) break;
    // Counted from the object's start and not from where its reader stopped, so readers may leave
    // parts of an object unread.
    pos = start + size;
  }
  return true;
}

bool IsPlausible(const FileData& d) {
  // The defaults of 0 fail here, so a file that lacks the file or stream properties is not
  // plausible. The limits also keep the divisor in ReadFromFile above 0 and its product within 32
  // bits.
  return d.maxBitRate > 0 && d.maxBitRate < 320000 && (d.channels == 1 || d.channels == 2) &&
         d.sampleRate >= 8000 && d.sampleRate <= 96000 && d.bytesPerSecond > 0 &&
         d.bytesPerSecond < 40000;
}

}  // namespace

bool TWMAfile::ReadFromFile(const std::string& fileName) {
  // Cleared before anything can fail, so no results of an earlier file remain after a false
  // return.
  r_ = Results{};
  tags::FileReader file;
  FileData data;
  if (!file.Open(fileName) || !ReadHeader(file, data)) return false;
  // The file was readable, so this is no failure, but its tags are not taken over either.
  if (!IsPlausible(data)) return true;

  r_.audioValid = true;
  r_.fileSize = file.Size();
  r_.channels = static_cast<std::uint8_t>(data.channels & 0xFF);
  r_.sampleRate = data.sampleRate;
  // Estimated from the size of the whole file at the maximum bit rate: 4,000,000 bytes at 128,000
  // bits per second give 250 seconds.
  r_.duration = static_cast<double>(r_.fileSize) * 8.0 / data.maxBitRate;
  // In whole kilobits per second, rounded down: 16,000 bytes per second give 128.
  r_.bitRate = data.bytesPerSecond * 8 / 1000;
  const auto trimmed = [&data](Entry e) {
    return std::u16string(tags::TrimBlankUnits(data.tags[e]));
  };
  r_.title = trimmed(kTitle);
  r_.artist = trimmed(kArtist);
  r_.album = trimmed(kAlbum);
  r_.year = trimmed(kYear);
  r_.genre = trimmed(kGenre);
  r_.comment = trimmed(kComment);
  // The whole text has to be a number here: "3/12" in WM/Track gives 0 and leaves the choice to
  // WM/TrackNumber.
  r_.track = tags::IntegerValue(tags::Utf16ToUtf8(trimmed(kTrack))).value_or(0);
  // Steps in just where WM/Track gave 0, and with a positive number, so 0 goes on meaning no
  // track.
  if (r_.track == 0 && data.trackNumber && *data.trackNumber > 0) r_.track = *data.trackNumber;
  return true;
}

}  // namespace sonvia
