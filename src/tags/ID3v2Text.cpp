#include "ID3v2Text.h"

#include "TextCodec.h"

namespace sonvia::tags {
namespace {

constexpr unsigned char kLatin1 = 0;
constexpr unsigned char kUtf16Bom = 1;
constexpr unsigned char kUtf16Be = 2;
constexpr unsigned char kUtf8 = 3;

bool IsKnownEncoding(unsigned char enc) {
  return enc <= kUtf8;
}
bool IsWide(unsigned char enc) {
  return enc == kUtf16Bom || enc == kUtf16Be;
}

// UTF-16 whose texts (separated by NUL units) may each start with a byte-order mark; a text
// without one keeps the byte order of the one before it.
std::string DecodeUtf16(std::string_view bytes, bool bigEndian) {
  std::u16string units;
  bool textStart = true;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
    if (textStart && ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF))) {
      bigEndian = b0 == 0xFE;
      continue;
    }
    const auto unit = static_cast<char16_t>(bigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0);
    textStart = unit == 0;
    units += unit;
  }
  return Utf16ToUtf8(units);
}

std::string DecodeUtf8(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  return SanitizeUtf8(bytes);
}

std::string Decode(unsigned char enc, std::string_view bytes) {
  switch (enc) {
    case kUtf16Bom:
      return DecodeUtf16(bytes, false);
    case kUtf16Be:
      return DecodeUtf16(bytes, true);
    case kUtf8:
      return DecodeUtf8(bytes);
    default:
      return Cp1252ToUtf8(bytes);
  }
}

// Offset just behind the terminator of the text starting at `from` (a zero byte, or two
// zero bytes on a unit boundary in UTF-16); npos when there is none.
std::size_t BehindTerminator(std::string_view content, std::size_t from, bool wide) {
  if (!wide) {
    const std::size_t at = content.find('\0', from);
    return at == std::string_view::npos ? at : at + 1;
  }
  for (std::size_t i = from; i + 1 < content.size(); i += 2) {
    if (content[i] == '\0' && content[i + 1] == '\0') return i + 2;
  }
  return std::string_view::npos;
}

// The part of a frame behind a description starting at `from`, decoded by `decodeAs`.
std::string BehindDescription(std::string_view content, std::size_t from, unsigned char decodeAs) {
  if (content.size() <= from) return {};
  const auto enc = static_cast<unsigned char>(content[0]);
  const bool known = IsKnownEncoding(enc);
  const std::size_t behind = BehindTerminator(content, from, known && IsWide(enc));
  const std::string_view rest =
      behind == std::string_view::npos ? content.substr(from) : content.substr(behind);
  return Decode(known ? decodeAs : kLatin1, rest);
}

}  // namespace

std::string DecodeTextFrame(std::string_view content) {
  if (content.empty()) return {};
  const auto enc = static_cast<unsigned char>(content[0]);
  if (!IsKnownEncoding(enc)) return Cp1252ToUtf8(content);
  return Decode(enc, content.substr(1));
}

std::string DecodeCommentFrame(std::string_view content) {
  if (content.empty()) return {};
  return BehindDescription(content, 4, static_cast<unsigned char>(content[0]));
}

std::string DecodeUrlFrame(std::string_view content) {
  return BehindDescription(content, 1, kLatin1);
}

}  // namespace sonvia::tags
