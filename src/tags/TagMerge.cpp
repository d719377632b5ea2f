/*
 * Combines the source's tags with the edited table cells into the set to write, and splits date
 * texts into parts. MergeTags starts from the source's properties when carrying over, then lets
 * each cell keep, replace or remove its key. A cell that still shows the source's value keeps the
 * source's fuller text.
 */
#include "TagMerge.h"

#include <cctype>

#include "SourceTexts.h"
#include "TextRules.h"

namespace sonvia::tags {
namespace {

// Indexes both kCellKeys and the texts array in MergeTags, so the three orders must agree.
enum Cell { kArtist, kTitle, kAlbum, kGenre, kYear, kTrack, kCells };

bool HasPositiveNumber(const std::string& track) {
  const auto number = IntegerValue(TrimBlank(BeforeFirst(track, '/')));
  return number && *number > 0;
}

// Whether the cell shows the source's value, as the table filled it (the readers cut the year
// to four characters and the track to its number; the design's Ogg and WMA readers keep the
// whole date).
bool Shows(Cell cell, const std::string& text, const std::string& sourceValue) {
  const std::string value = CleanText(sourceValue);
  if (cell == kYear) return text == value || text == FirstCharacters(value, 4);
  if (cell == kTrack) {
    const auto a = IntegerValue(TrimBlank(BeforeFirst(text, '/')));
    const auto b = IntegerValue(TrimBlank(BeforeFirst(value, '/')));
    // With a source of "3/12", the cells "3" and "3/12" show it, but "3/10" does not and counts as
    // an edit.
    return a && b && *a == *b && (text.find('/') == std::string::npos || text == value);
  }
  return text == value;
}

bool Digits(const std::string& text, std::size_t at, std::size_t count) {
  if (text.size() < at + count) return false;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

}  // namespace

OutputTags MergeTags(const CarriedTags& source, const CellTexts& cells, bool carryOver,
                     bool emptyCellsRemove) {
  OutputTags out;
  if (carryOver) {
    out.set = source.properties;
    out.pictures = source.pictures;
    out.refused = source.refused;
  }
  const std::string* texts[kCells] = {&cells.artist, &cells.title, &cells.album,
                                      &cells.genre,  &cells.year,  &cells.track};
  for (int c = 0; c < kCells; ++c) {
    const std::string key = kCellKeys[c];
    const std::string text = CleanText(*texts[c]);
    const auto it = out.set.find(key);
    // Only the first value is compared, but keeping the source keeps all its values. A source date
    // "2019-05-03" survives a cell of "2019".
    const bool keepSource =
        it != out.set.end() && !it->second.empty() && Shows(Cell(c), text, it->second.front());
    // A track of "0" counts as empty, since that is how the table shows no track. Without
    // emptyCellsRemove the source's value then stays.
    if (text.empty() || (c == kTrack && !HasPositiveNumber(text))) {
      if (!emptyCellsRemove) continue;
      out.set.erase(key);
      out.cleared.push_back(key);
    } else if (!keepSource) {
      out.set[key] = {text};
    }
  }
  return out;
}

// "2019-05-03T14:30:00" gives 2019, 05, 03, 14 and 30, with the seconds ignored. A text may end
// after the year, month, day or hour.
std::optional<DateParts> SplitDate(const std::string& text) {
  if (!Digits(text, 0, 4)) return std::nullopt;
  DateParts parts{text.substr(0, 4), {}, {}, {}, {}};
  if (text.size() == 4) return parts;
  if (text[4] != '-' || !Digits(text, 5, 2)) return std::nullopt;
  parts.month = text.substr(5, 2);
  // Returning at the exact length here ensures that index 7 exists below; the check for 10 does
  // the same for index 10.
  if (text.size() == 7) return parts;
  if (text[7] != '-' || !Digits(text, 8, 2)) return std::nullopt;
  parts.day = text.substr(8, 2);
  if (text.size() == 10) return parts;
  if ((text[10] != 'T' && text[10] != ' ') || !Digits(text, 11, 2)) return std::nullopt;
  parts.hour = text.substr(11, 2);
  // Unlike the earlier parts, a malformed minute is left empty and the date is still accepted.
  if (text.size() >= 16 && text[13] == ':' && Digits(text, 14, 2))
    parts.minute = text.substr(14, 2);
  return parts;
}

}  // namespace sonvia::tags
