#pragma once
// The tag cells of a newly added file, read by the reader for its type.

#include <array>
#include <optional>
#include <string>

namespace sonvia {

// Texts for tag-table columns 1 to 6: artist, title, album, genre, year, track number in
// decimal. ".mp3" files are read for ID3v2, else ID3v1; ".wma" and ".ogg" files by their
// readers. std::nullopt means the cells stay as they are: another type, or a WMA or Ogg file
// that could not be read.
std::optional<std::array<std::string, 6>> ReadTagCells(const std::string& path);

}  // namespace sonvia
