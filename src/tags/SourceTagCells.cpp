/*
 * Chooses the reader by extension and falls back when a reader finds no tag. MP3 and WMA go
 * straight to ReadTagCells, Ogg goes there first and then to TagLib, and the listed other types go
 * to TagLib and then FFmpeg. A fallback does not replace cells that hold a tag, and exceptions end
 * as std::nullopt.
 */
#include "SourceTagCells.h"

#include <fcntl.h>

#include <exception>
#include <set>

#include "FdStream.h"
#include "FfmpegTags.h"
#include "FileExtension.h"
#include "SourceTexts.h"
#include "TagFilling.h"
#include "TaglibSource.h"

namespace sonvia {
namespace {

using Cells = std::array<std::string, 6>;

// ".ogg", ".mp3" and ".wma" are absent because ReadSourceTagCells handles them before asking here.
bool IsOtherSourceType(const std::string& ext) {
  static const std::set<std::string> types = {".wav", ".aac", ".mp4",  ".m4a", ".m4b",
                                              ".mp1", ".mp2", ".aiff", ".aif", ".flac",
                                              ".mpc", ".ape", ".oga",  ".opus"};
  return types.count(ext) > 0;
}

std::optional<Cells> OtherSourceCells(const std::string& path, const std::string& ext) {
  tags::FdStream stream(OpenRegularFile(path, O_RDONLY), path, false);
  if (!stream.isOpen()) return std::nullopt;
  std::optional<Cells> cells;
  if (const std::unique_ptr<TagLib::File> file = tags::OpenTaglibFile(ext, stream)) {
    cells = tags::CellsOf(tags::TaglibTexts(*file));
  }
  // A read error discards even cells already gathered, so that a half-read file does not pass for
  // one without tags.
  if (stream.Failed()) return std::nullopt;
  if (!cells || tags::NoTagIn(*cells)) {
    if (const auto texts = tags::FfmpegTexts(ext, stream.Fd())) {
      const Cells fromFfmpeg = tags::CellsOf(*texts);
      // An empty FFmpeg result is used only when TagLib gave no cells at all.
      if (!cells || !tags::NoTagIn(fromFfmpeg)) cells = fromFfmpeg;
    }
  }
  return cells;
}

}  // namespace

std::optional<Cells> ReadSourceTagCells(const std::string& path) try {
  const std::string ext = tags::LowerExtension(path);
  if (ext == ".ogg") {
    // An Ogg file the design's reader finds no tag in may hold Opus or FLAC, or a comment
    // header beyond its reach: TagLib's reading then fills the row.
    std::optional<Cells> cells = ReadTagCells(path);
    if (cells && tags::NoTagIn(*cells)) {
      // When TagLib finds nothing either, the empty cells from the first reader stay, rather than
      // std::nullopt.
      if (std::optional<Cells> taglib = OtherSourceCells(path, ext);
          taglib && !tags::NoTagIn(*taglib))
        cells = taglib;
    }
    return cells;
  }
  if (ext == ".mp3" || ext == ".wma") return ReadTagCells(path);
  if (!IsOtherSourceType(ext)) return std::nullopt;
  return OtherSourceCells(path, ext);
} catch (const std::exception&) {
  return std::nullopt;
}

}  // namespace sonvia
