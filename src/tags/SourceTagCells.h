#pragma once
// The tag cells of a newly added file of any type the file list accepts.

#include <array>
#include <optional>
#include <string>

namespace sonvia {

// Columns 1..6 (artist, title, album, genre, year, track) for any source type the list
// accepts. ".mp3", ".wma", ".ogg": exactly ReadTagCells (the ID3v2/ID3v1, WMA and Ogg readers),
// except that an ".ogg" file that reader finds no tag in (Opus or FLAC in Ogg, a comment header
// beyond its reach) is read with TagLib. Other types (".oga" and ".opus" too): TagLib (".aac": the
// ID3v2, APE or ID3v1 tag around the ADTS stream, which TagLib's MPEG reader finds); for MP4 files
// TagLib cannot read or finds no tag in, FFmpeg's container metadata (QuickTime-style texts). Same
// cell rules as those readers: UTF-8, trimmed, the year's first four characters, the track as a
// whole number ("3/12" gives 3, no track gives "0"), a cell ends at its first NUL. std::nullopt:
// the file cannot be read (the cells stay as they are), or its type is none the list accepts
// (".m4a" and ".m4b" are read like ".mp4",
// ".aif" like ".aiff").
// Never throws, never hangs, never crashes on hostile input.
std::optional<std::array<std::string, 6>> ReadSourceTagCells(const std::string& path);

}  // namespace sonvia
