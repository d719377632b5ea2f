#pragma once
// The tag pass: the tags of a finished output, written with TagLib while the output is still
// the conversion's own temporary file. Everything is written in place (no copy of the file), so
// the pass needs no room on the disk beyond the tags themselves.

#include <cstdint>
#include <optional>
#include <string>

#include "CarriedTags.h"
#include "TagReport.h"

namespace sonvia {

// The kind of tag an output's container holds; the writer goes by this, not by a file name.
enum class TagContainer {
  None,   // no tags (ADTS AAC)
  Id3v2,  // MP3, MP2: the ID3v2 tag at the start, in its version (lame writes 2.3)
  Ogg,    // Ogg Vorbis, Opus or FLAC: Vorbis comments and METADATA_BLOCK_PICTURE
  Flac,   // a native FLAC file: Vorbis comments and PICTURE blocks
  Mp4,    // MP4, M4A, M4B (AAC, ALAC): iTunes atoms, "----:com.apple.iTunes:" for the rest
  Asf,    // WMA: the content description and the standard WM/ attributes
  Riff,   // WAV: a RIFF LIST/INFO chunk and an ID3v2.4 chunk
};

// The six cells of the tag table as the user left them.
struct CellTexts {
  std::string artist, title, album, genre, year, track;
};

struct TagPassRequest {
  std::string output;  // the finished output file (a path open() takes, /proc/self/fd/N too)
  TagContainer container = TagContainer::None;
  CellTexts cells;
  // "Cover und weitere Tags der Quelle übernehmen": false writes only the six cells.
  bool carryOver = true;
  CarriedTags source;  // read from the source (empty when it has none or could not be read)
  // false: an empty cell (or a track cell numbered 0 or not at all) leaves its field as the
  // source or the output has it, instead of removing it.
  bool emptyCellsRemove = true;
  // Id3v2: the true length for the TLEN frame; negative (unknown) removes the frame rather
  // than leave it wrong; none leaves it as it is.
  std::optional<std::int64_t> lengthMs;
};

struct [[nodiscard]] TagPassResult {
  bool ok = false;
  std::string reason;  // why not, in German: the output has not got its tags
  TagReport report;
};

// Writes into request.output the cells and, with carryOver, every tag and picture of the
// source the container holds. A cell wins for its field (ARTIST, TITLE, ALBUM, GENRE, DATE,
// TRACKNUMBER), except that a cell showing the source's value keeps the source's fuller form:
// all values of a multi-valued field, the track's total ("3/12" for the cell "3"), the full
// date ("2024-05-17" for the cell "2024"). An empty cell, and a track cell whose number is 0 or
// none, removes the field (unless emptyCellsRemove is false). Tags the encoder wrote beyond these
// stay. Not ok when the output could not be read or written (no room, a write error): it must then
// not be kept.
TagPassResult CarryTags(const TagPassRequest& request);

}  // namespace sonvia
