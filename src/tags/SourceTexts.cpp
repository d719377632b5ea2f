/*
 * Turns raw tag texts into table cells: each text is cleaned first, and only then is the year cut
 * or the track parsed.
 */
#include "SourceTexts.h"

#include "TextCodec.h"
#include "TextRules.h"

namespace sonvia::tags {
namespace {

// "3/12" gives "3"; a negative or unparsable number gives "0", which NoTagIn counts as no track.
std::string WholeNumber(const std::string& text) {
  const std::optional<std::int32_t> value = IntegerValue(TrimBlank(BeforeFirst(text, '/')));
  return value && *value >= 0 ? std::to_string(*value) : "0";
}

}  // namespace

std::string FirstCharacters(const std::string& text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t seen = 0; end < text.size(); ++end) {
    const bool continuation = (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80;
    // Stops at the lead byte of the character after the last wanted one, so no character is split:
    // "2019-05" with count 4 ends at index 4.
    if (!continuation && seen++ == count) break;
  }
  return text.substr(0, end);
}

std::string CleanText(std::string_view text) {
  const std::string valid = SanitizeUtf8(text);
  return std::string(TrimBlank(UpToNul(valid)));
}

std::array<std::string, 6> CellsOf(const SourceTexts& texts) {
  return {CleanText(texts.artist),
          CleanText(texts.title),
          CleanText(texts.album),
          CleanText(texts.genre),
          FirstCharacters(CleanText(texts.year), 4),
          WholeNumber(CleanText(texts.track))};
}

bool NoTagIn(const std::array<std::string, 6>& cells) {
  for (std::size_t i = 0; i < 5; ++i) {
    if (!cells[i].empty()) return false;
  }
  return cells[5] == "0";
}

}  // namespace sonvia::tags
