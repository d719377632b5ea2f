/*
 * Builds an ID3v2.3 tag in memory. Each text is decoded from UTF-8 to code points, which decide
 * between a one-byte and a UTF-16 form, and is then put behind a frame header with its size. The
 * frames are gathered first because the tag header in front of them states their total size.
 */
#include "Id3v2Tag.h"

#include <algorithm>

namespace sonvia::enc {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Length of the UTF-8 sequence a lead byte starts, 0 for a byte that cannot lead.
int SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Decodes one code point at text[pos] and advances pos; invalid bytes give U+FFFD one by one.
char32_t DecodeOne(const std::string& text, size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  const int length = SequenceLength(lead);
  // Only ASCII gets here, so the sign of char does not matter.
  if (length == 1) return text[pos++];
  if (length == 0 || text.size() - pos < static_cast<size_t>(length)) {
    ++pos;
    return kReplacement;
  }
  // Keeps the lead byte's payload bits: 5, 4 or 3 of them for lengths 2, 3 and 4. C3 BC gives 3,
  // then 3 * 64 + 0x3C = 0xFC.
  char32_t cp = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(text[pos + i]);
    if ((b & 0xC0) != 0x80) {
      // Moves on by one byte only, so a valid character after a broken sequence survives: E2 82 41
      // gives two replacements and then A.
      ++pos;
      return kReplacement;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Two-byte sequences need no check here, since SequenceLength already refuses the leads C0 and
  // C1.
  const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return kReplacement;
  }
  pos += length;
  return cp;
}

std::u32string DecodeUtf8(const std::string& text) {
  std::u32string out;
  for (size_t pos = 0; pos < text.size();)
    out += DecodeOne(text, pos);
  return out;
}

void PutUtf16Le(std::vector<std::uint8_t>& out, char32_t unit) {
  out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
  out.push_back(static_cast<std::uint8_t>(unit >> 8));
}

// Encoding byte and text of a text frame.
std::vector<std::uint8_t> FrameBody(const std::u32string& text) {
  const bool latin1 = std::all_of(text.begin(), text.end(), [](char32_t c) { return c <= 0xFF; });
  std::vector<std::uint8_t> body{latin1 ? std::uint8_t{0} : std::uint8_t{1}};
  if (latin1) {
    for (char32_t c : text)
      body.push_back(static_cast<std::uint8_t>(c));
    return body;
  }
  body.insert(body.end(), {0xFF, 0xFE});
  for (char32_t c : text) {
    if (c < 0x10000) {
      PutUtf16Le(body, c);
    } else {
      // Code points past 16 bits become a surrogate pair: 0x1F600 leaves 0xF600, which gives D83D
      // and DE00.
      const char32_t v = c - 0x10000;
      PutUtf16Le(body, 0xD800 + (v >> 10));
      PutUtf16Le(body, 0xDC00 + (v & 0x3FF));
    }
  }
  return body;
}

// With 7 bits per byte the top bit stays clear: 200 is written as 00 00 01 48. With 8 it is a
// plain big-endian number.
void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t v, int bitsPerByte) {
  const std::uint32_t mask = (1u << bitsPerByte) - 1;
  for (int shift = 3; shift >= 0; --shift) {
    out.push_back(static_cast<std::uint8_t>((v >> (shift * bitsPerByte)) & mask));
  }
}

}  // namespace

std::vector<std::uint8_t> MakeId3v2Tag(
    const std::vector<std::pair<std::string, std::string>>& frames) {
  std::vector<std::uint8_t> body;
  for (const auto& [id, text] : frames) {
    if (text.empty() || id.size() != 4) continue;
    const std::vector<std::uint8_t> content = FrameBody(DecodeUtf8(text));
    body.insert(body.end(), id.begin(), id.end());
    // In version 2.3 a frame's size is a plain 32-bit number; only the tag's size is sync-safe.
    // Neither counts its own 10-byte header: the text Ab makes a 3-byte content, a 13-byte frame
    // and a 23-byte tag.
    PutBe32(body, static_cast<std::uint32_t>(content.size()), 8);
    body.insert(body.end(), {0, 0});
    body.insert(body.end(), content.begin(), content.end());
  }
  if (body.empty()) return {};
  std::vector<std::uint8_t> tag{'I', 'D', '3', 3, 0, 0};
  PutBe32(tag, static_cast<std::uint32_t>(body.size()), 7);  // sync-safe
  tag.insert(tag.end(), body.begin(), body.end());
  return tag;
}

}  // namespace sonvia::enc
