#pragma once
// String rules shared by the tag readers: trimming and the integer value of a text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sonvia::tags {

// Without leading and trailing bytes of value 0x20 or less.
std::string_view TrimBlank(std::string_view text);
// Without trailing bytes of value 0x20 or less.
std::string_view TrimTrailingBlank(std::string_view text);
// Without leading and trailing code units of value 0x20 or less.
std::u16string_view TrimBlankUnits(std::u16string_view text);

// The part before the first `mark`, or the whole text when there is none.
std::string_view BeforeFirst(std::string_view text, char mark);
// The part after the last `mark`, or the whole text when there is none.
std::string_view AfterLast(std::string_view text, char mark);
// The text up to its first NUL byte.
std::string_view UpToNul(std::string_view text);

// Optional leading blanks, an optional sign, then decimal digits, or hexadecimal digits after
// "$", "x", "X", "0x" or "0X"; the text ends at its end or its first NUL. Empty texts, other
// characters and numbers beyond 32 bits have no value.
std::optional<std::int32_t> IntegerValue(std::string_view text);

// The track-number rule: trimmed, the part before the first "/", its integer value or 0,
// as its low 8 bits.
std::uint8_t TrackNumber(std::string_view text);

// ASCII letters a to z as capitals; every other byte or unit unchanged.
std::string AsciiUpper(std::string_view text);
std::u16string AsciiUpper(std::u16string_view text);

}  // namespace sonvia::tags
