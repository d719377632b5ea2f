/*
 * Takes the last 128 bytes of a file in one read and, if they begin with "TAG", cuts the
 * fixed-width fields out of them into r_, which is where the genre name lookup takes its code
 * from.
 */
#include "ID3v1.h"

#include <array>
#include <span>
#include <string_view>

#include "ByteReader.h"
#include "GenreList.h"
#include "TextCodec.h"
#include "TextRules.h"

namespace sonvia {
namespace {

constexpr std::size_t kTagSize = 128;

// A field of the block, trailing blanks removed, as UTF-8.
std::string Field(std::span<const std::uint8_t> block, std::size_t offset, std::size_t width) {
  const std::string_view bytes(reinterpret_cast<const char*>(block.data()) + offset, width);
  return tags::Cp1252ToUtf8(tags::TrimTrailingBlank(bytes));
}

// Bytes 0 and 7 mean track 7, while 0 and 0, or two blanks, are just the padding of a 30-byte
// comment.
bool IsVersion11(std::uint8_t b125, std::uint8_t b126) {
  return (b125 == 0 && b126 != 0) || (b125 == 0x20 && b126 != 0x20);
}

}  // namespace

bool TID3v1::ReadFromFile(const std::string& fileName) {
  r_ = Results{};
  std::array<std::uint8_t, kTagSize> block{};
  {
    tags::FileReader file;
    if (!file.Open(fileName) || file.Size() < static_cast<std::int64_t>(kTagSize)) return false;
    if (!file.ReadAt(file.Size() - static_cast<std::int64_t>(kTagSize), block)) return false;
  }
  // Without a tag the defaults stay, among them genre code 255, which has no name.
  if (block[0] != 'T' || block[1] != 'A' || block[2] != 'G') return true;

  r_.tagFound = true;
  const bool v11 = IsVersion11(block[125], block[126]);
  r_.version = v11 ? 2 : 1;
  r_.title = Field(block, 3, 30);
  r_.artist = Field(block, 33, 30);
  r_.album = Field(block, 63, 30);
  r_.year = Field(block, 93, 4);
  // In version 1.1 the comment ends at byte 124, before the marker and the track.
  r_.comment = Field(block, 97, v11 ? 28 : 30);
  r_.track = v11 ? block[126] : 0;
  r_.genreCode = block[127];
  return true;
}

std::string TID3v1::Genre() const {
  return r_.genreCode < tags::kGenreCount ? std::string(tags::kGenreNames[r_.genreCode])
                                          : std::string();
}

}  // namespace sonvia
