#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "BatchTypes.h"

namespace sonvia::convert {

class OutputRegistry;

// One album whose values are to be written into its finished outputs.
struct AlbumJob {
  AlbumKey key;
  std::vector<AlbumTrack> tracks;  // in entry order
  // Further tracks of the album from elsewhere (BatchOptions::moreAlbumTracks), or null.
  std::function<std::vector<AlbumTrack>(const AlbumKey&)> moreTracks;
  std::shared_ptr<OutputRegistry> registry;  // told of each output's new file; may be null
  bool syncData = true;     // a copy's data reaches the disk before it replaces an output
  bool syncFolder = false;  // and its name afterwards
};

// Measures the album over its tracks' meters (libebur128 combines them; the peak is the
// largest track peak) and writes its values into each output that holds tags: into a copy of
// the output beside it, which then takes the output's place, but only where the output is
// still the very file its conversion wrote. A failure leaves that output as it was and is
// named in the result. Every copy is made before the first replaces its output: a stop before
// then leaves every output as it was, and gives none.
std::optional<AlbumResult> WriteAlbum(AlbumJob job, const std::stop_token& stop);

}  // namespace sonvia::convert
