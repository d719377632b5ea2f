/*
 * Holds the trimming, splitting and number rules that the tag readers share. The functions on
 * views copy nothing: their results point into the caller's text and last no longer than it does.
 * TrackNumber builds on the others, by trimming, cutting at the slash and passing the rest to
 * IntegerValue.
 */
#include "TextRules.h"

namespace sonvia::tags {
namespace {

bool IsBlank(char c) {
  // The cast matters where char is signed: bytes from 0x80 up would be negative and count as
  // blank, which would eat into UTF-8 text.
  return static_cast<unsigned char>(c) <= 0x20;
}

int DigitValue(char c, int base) {
  // Starts at base, an impossible digit, so a character that matches no range ends up as -1.
  int value = base;
  if (c >= '0' && c <= '9') value = c - '0';
  if (base == 16 && c >= 'a' && c <= 'f') value = c - 'a' + 10;
  if (base == 16 && c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < base ? value : -1;
}

// Length of a hexadecimal prefix at the start of text, 0 for none.
std::size_t HexPrefix(std::string_view text) {
  if (text.starts_with("0x") || text.starts_with("0X")) return 2;
  if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) return 1;
  return 0;
}

}  // namespace

std::string_view TrimBlank(std::string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  return TrimTrailingBlank(text);
}

std::string_view TrimTrailingBlank(std::string_view text) {
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

std::u16string_view TrimBlankUnits(std::u16string_view text) {
  while (!text.empty() && text.front() <= 0x20)
    text.remove_prefix(1);
  while (!text.empty() && text.back() <= 0x20)
    text.remove_suffix(1);
  return text;
}

std::string_view BeforeFirst(std::string_view text, char mark) {
  // With no mark, find returns npos and substr takes the whole text.
  return text.substr(0, text.find(mark));
}

std::string_view AfterLast(std::string_view text, char mark) {
  const std::size_t at = text.rfind(mark);
  return at == std::string_view::npos ? text : text.substr(at + 1);
}

std::string_view UpToNul(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

std::optional<std::int32_t> IntegerValue(std::string_view text) {
  text = UpToNul(text);
  // Skips spaces but no other blanks; a leading tab makes the text have no value.
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // The sign comes before the prefix, so "-$10" is read as -16.
  const std::size_t prefix = HexPrefix(text);
  const int base = prefix > 0 ? 16 : 10;
  text.remove_prefix(prefix);
  // A sign or prefix without digits, such as "-" or "0x", has no value.
  if (text.empty()) return std::nullopt;
  // Decimal numbers must fit a signed 32-bit value, hexadecimal ones 32 bits.
  const std::uint64_t limit =
      base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  std::uint64_t value = 0;
  for (const char c : text) {
    const int digit = DigitValue(c, base);
    if (digit < 0) return std::nullopt;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    // Tested after each digit, so value is at most 32 bits wide before the next multiplication and
    // cannot overflow 64 bits.
    if (value > limit) return std::nullopt;
  }
  auto bits = static_cast<std::uint32_t>(value);
  // Negated as unsigned, which is defined even for 0x80000000. "-5" becomes 0xFFFFFFFB and is
  // returned as -5; "0xFFFFFFFF" without a sign gives -1.
  if (negative) bits = 0u - bits;
  return static_cast<std::int32_t>(bits);
}

std::uint8_t TrackNumber(std::string_view text) {
  const auto value = IntegerValue(BeforeFirst(TrimBlank(text), '/'));
  // "3/12" gives 3, while 300 keeps just its low byte, 44. A text without a value gives 0.
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value.value_or(0)) & 0xFF);
}

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::u16string AsciiUpper(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return out;
}

}  // namespace sonvia::tags
