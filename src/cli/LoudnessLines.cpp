/*
 * Carries loudness results from the converter's types into the report's own, for one track and for
 * one album.
 */
#include "LoudnessLines.h"

namespace sonvia::cli {

std::optional<MeasuredLoudness> LoudnessOf(const convert::ConversionResult& c) {
  if (!c.loudness) return std::nullopt;
  return MeasuredLoudness{c.loudness->integratedLufs, c.loudness->truePeak};
}

AlbumLine AlbumLineOf(const convert::AlbumResult& album) {
  AlbumLine line;
  line.folder = album.key.folder;
  line.album = album.key.album;
  line.albumArtist = album.key.albumArtist;
  line.tracks = album.tracks;
  line.loudness = {album.loudness.integratedLufs, album.loudness.truePeak};
  // An output lands in one of two lists: written ones by path alone, the others paired with their
  // reason.
  for (const convert::AlbumResult::Output& o : album.outputs) {
    if (o.written) {
      line.written.push_back(o.output);
    } else {
      line.failed.emplace_back(o.output, o.reason);
    }
  }
  return line;
}

}  // namespace sonvia::cli
