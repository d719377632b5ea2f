#pragma once
// Character-set conversions of the tag readers. Every result is UTF-8.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace sonvia::tags {

// Appends one code point; values that are no character (surrogates, > U+10FFFF) give U+FFFD.
void AppendUtf8(std::string& out, char32_t codePoint);

// Windows-1252 bytes to UTF-8; the five unassigned bytes map to the C1 controls of their value.
std::string Cp1252ToUtf8(std::string_view bytes);

// UTF-16 code units to UTF-8: surrogate pairs are joined, a lone surrogate gives U+FFFD.
std::string Utf16ToUtf8(std::u16string_view units);

// Bytes as 16-bit code units in the given byte order; an odd last byte is dropped.
std::u16string UnitsFromBytes(std::span<const std::uint8_t> bytes, bool bigEndian);

// UTF-8 that may be malformed to valid UTF-8: each malformed sequence gives U+FFFD, and a
// sequence cut short by the end of the text is dropped.
std::string SanitizeUtf8(std::string_view bytes);

// The Ogg comment reader's lenient UTF-8 decoding into 16-bit units: one-, two- and
// three-byte sequences, the lead byte tested only for bit 5; the decoding ends at the first
// malformed or cut sequence, keeping the units decoded before it.
std::u16string DecodeUtf8Units(std::string_view bytes);

}  // namespace sonvia::tags
