#pragma once
// The tag set one output gets: the source's tags with the six cells in their fields.

#include <string>
#include <vector>

#include "CarriedTags.h"
#include "TagPass.h"

namespace sonvia::tags {

struct OutputTags {
  TagProperties set;                 // written, each key with its values
  std::vector<std::string> cleared;  // cell fields left empty: removed from the output
  std::vector<CoverPicture> pictures;
  std::vector<std::string> refused;  // source keys no output takes
};

// The property keys of the six cells: artist, title, album, genre, year, track.
inline constexpr const char* kCellKeys[] = {"ARTIST", "TITLE", "ALBUM",
                                            "GENRE",  "DATE",  "TRACKNUMBER"};

// As TagPass.h says of CarryTags.
OutputTags MergeTags(const CarriedTags& source, const CellTexts& cells, bool carryOver,
                     bool emptyCellsRemove = true);

// "2024-05-17T12:30" as its parts; a part missing from the text is empty. Nothing when the text
// is no date of that form (ISO 8601, four-digit year first).
struct DateParts {
  std::string year, month, day, hour, minute;
};
std::optional<DateParts> SplitDate(const std::string& text);

}  // namespace sonvia::tags
