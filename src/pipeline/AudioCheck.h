#pragma once

namespace sonvia {

// True when FFmpeg's libraries linked at run time are the ones built against and every decoder
// and demuxer the source types need is present. Silences FFmpeg's log. Called once at start;
// there is nothing to release afterwards.
[[nodiscard]] bool AudioLibrariesUsable();

}  // namespace sonvia
