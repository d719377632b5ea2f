#pragma once
// The six tag texts of a source as a tag library gives them, and the rules that make cells of
// them.

#include <array>
#include <string>
#include <string_view>

namespace sonvia::tags {

struct SourceTexts {
  std::string artist, title, album, genre, year, track;
};

// A tag text as a cell holds it: valid UTF-8, ending at its first NUL, trimmed of leading and
// trailing bytes of value 0x20 or less.
std::string CleanText(std::string_view text);

// The first `count` characters of valid UTF-8.
std::string FirstCharacters(const std::string& text, std::size_t count);

// Columns 1 to 6: every text cleaned, the year's first four characters, the track as a whole
// number in decimal ("3/12" gives "3"; none, or no number, gives "0").
std::array<std::string, 6> CellsOf(const SourceTexts& texts);

// True when the cells hold no tag: empty texts and track "0".
bool NoTagIn(const std::array<std::string, 6>& cells);

}  // namespace sonvia::tags
