/*
 * Reads the cells of MP3, WMA and Ogg files with one reader class per type. Each path ends in
 * MakeCells, which cuts texts at their first NUL and writes the track in decimal, so all three
 * give the same layout. A WMA or Ogg reader that reports failure yields std::nullopt instead of
 * empty cells.
 */
#include "TagFilling.h"

#include <string_view>

#include "FileExtension.h"
#include "ID3v1.h"
#include "ID3v2.h"
#include "OggVorbis.h"
#include "TextCodec.h"
#include "TextRules.h"
#include "WMAfile.h"

namespace sonvia {
namespace {

using Cells = std::array<std::string, 6>;

// A text ends at its first NUL in a cell, as it did in the original's text controls.
std::string Cell(std::string_view text) {
  return std::string(tags::UpToNul(text));
}

Cells MakeCells(std::string_view artist, std::string_view title, std::string_view album,
                std::string_view genre, std::string_view year, long long track) {
  return {Cell(artist), Cell(title), Cell(album), Cell(genre), Cell(year), std::to_string(track)};
}

// One tag supplies the whole row: an ID3v2 tag without a title is not completed from ID3v1. The
// read results are not checked, so an MP3 path gives cells even when neither tag is found.
Cells Mp3Cells(const std::string& path) {
  TID3v2 v2;
  v2.ReadFromFile(path);
  if (v2.TagFound()) {
    return MakeCells(v2.Artist(), v2.Title(), v2.Album(), v2.Genre(), v2.Year(), v2.Track());
  }
  TID3v1 v1;
  v1.ReadFromFile(path);
  return MakeCells(v1.Artist(), v1.Title(), v1.Album(), v1.Genre(), v1.Year(), v1.Track());
}

std::optional<Cells> WmaCells(const std::string& path) {
  TWMAfile wma;
  if (!wma.ReadFromFile(path)) return std::nullopt;
  const auto u8 = [](const std::u16string& text) { return tags::Utf16ToUtf8(text); };
  // The converted strings live until MakeCells returns, and Cell copies out of the views before
  // that.
  return MakeCells(u8(wma.Artist()), u8(wma.Title()), u8(wma.Album()), u8(wma.Genre()),
                   u8(wma.Year()), wma.Track());
}

std::optional<Cells> OggCells(const std::string& path) {
  TOggVorbis ogg;
  if (!ogg.ReadFromFile(path)) return std::nullopt;
  return MakeCells(ogg.Artist(), ogg.Title(), ogg.Album(), ogg.Genre(), ogg.Date(), ogg.Track());
}

}  // namespace

std::optional<Cells> ReadTagCells(const std::string& path) {
  const std::string ext = tags::LowerExtension(path);
  if (ext == ".mp3") return Mp3Cells(path);
  if (ext == ".wma") return WmaCells(path);
  if (ext == ".ogg") return OggCells(path);
  return std::nullopt;
}

}  // namespace sonvia
