/*
 * Converts between bytes, UTF-16 units and UTF-8 for the tag code. AppendUtf8 is the common way
 * out for decoded characters and replaces values that are no character. There are two UTF-8
 * readers: a strict one behind SanitizeUtf8, which repairs and goes on, and a lenient one in
 * DecodeUtf8Units, which stops at the first sequence it cannot read.
 */
#include "TextCodec.h"

#include <array>

namespace sonvia::tags {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 bytes 0x80 to 0x9F; unassigned bytes keep their value.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Continuation bytes have the form 10xxxxxx, so the top two bits decide.
bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

bool IsHighSurrogate(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Length of the well-formed UTF-8 sequence at text[i] and its code point; 0 when malformed,
// -1 when the text ends inside an otherwise well-formed beginning.
int DecodeStrict(std::string_view text, std::size_t i, char32_t& codePoint) {
  const auto lead = static_cast<unsigned char>(text[i]);
  int len = 0;
  // Smallest code point that needs this many bytes; a lower result means an overlong form.
  char32_t min = 0;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    len = 2, min = 0x80, codePoint = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    len = 3, min = 0x800, codePoint = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    len = 4, min = 0x10000, codePoint = lead & 0x07;
  } else {
    return 0;
  }
  for (int k = 1; k < len; ++k) {
    // Bytes are checked in order, so a wrong byte before the end gives 0 and not -1. SanitizeUtf8
    // relies on the difference.
    if (i + static_cast<std::size_t>(k) >= text.size()) return -1;
    const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
    if (!IsContinuation(next)) return 0;
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  // Overlong forms, values past the last code point and encoded surrogates are all malformed. C0
  // 80, for example, decodes to 0, which is below the minimum 0x80 for two bytes.
  if (codePoint < min || codePoint > 0x10FFFF || IsHighSurrogate(codePoint) ||
      IsLowSurrogate(codePoint)) {
    return 0;
  }
  return len;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
  // Replaced before the length is chosen, so what follows never writes an encoded surrogate or
  // more than four bytes.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    // 0x80 to 0x9F go through the table; the other bytes equal their code points. 0x80 becomes
    // U+20AC and is written as E2 82 AC.
    AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b);
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char32_t unit = units[i];
    // A high surrogate at the very end, or without a low one after it, falls to the else branch,
    // where AppendUtf8 makes it U+FFFD.
    if (IsHighSurrogate(unit) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
      // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
      // extra step below passes over the low half.
      AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

std::u16string UnitsFromBytes(std::span<const std::uint8_t> bytes, bool bigEndian) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const unsigned first = bytes[i];
    const unsigned second = bytes[i + 1];
    units += static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
  }
  return units;
}

std::string SanitizeUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    char32_t cp = 0;
    const int len = DecodeStrict(bytes, i, cp);
    // A cut sequence can only be the last thing in the text, so nothing after it is lost.
    if (len < 0) break;
    if (len == 0) {
      AppendUtf8(out, kReplacement);
      // Moves on by one byte, not by the length the lead byte announced, so valid text right after
      // it survives: E2 28 A1 gives U+FFFD, "(", U+FFFD.
      ++i;
      continue;
    }
    out.append(bytes.substr(i, static_cast<std::size_t>(len)));
    i += static_cast<std::size_t>(len);
  }
  return out;
}

std::u16string DecodeUtf8Units(std::string_view bytes) {
  std::u16string units;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      units += static_cast<char16_t>(lead);
      ++i;
      continue;
    }
    const std::size_t len = (lead & 0x20) != 0 ? 3 : 2;
    // Compared with the bytes left, so the inner loop can index up to len - 1 without a check of
    // its own.
    if (len > bytes.size() - i) break;
    // For three bytes the mask lets bit 5 of the lead through; the cut to 16 bits below removes
    // it. E2 82 AC gives 0x220AC and then 0x20AC.
    std::uint32_t value = (len == 3 ? lead & 0x3F : lead & 0x1F);
    bool ok = true;
    for (std::size_t k = 1; k < len; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      ok = ok && IsContinuation(next);
      value = (value << 6) | (next & 0x3F);
    }
    if (!ok) break;
    units += static_cast<char16_t>(value & 0xFFFF);
    i += len;
  }
  return units;
}

}  // namespace sonvia::tags
