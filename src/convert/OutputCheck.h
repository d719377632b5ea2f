#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sonvia::convert {

// Seconds of sound the first audio stream of path holds, counted from its packets (demuxed,
// not decoded), so that a file cut short shows as short whatever its header claims. Nothing
// when the file cannot be read as audio.
std::optional<double> DemuxedSeconds(const std::string& path);

// Where the sound of the first audio stream of path ends, in seconds from the start of what a
// player plays (the end of its last packet): an Ogg Opus file's pre-skip is not counted.
// Nothing when the file cannot be read as audio.
std::optional<double> DemuxedEndSeconds(const std::string& path);

// True when a WAV file of ours holds exactly dataBytes of sound: its header says so and the
// file is that long (what the WAV demuxer would count, read from the header and the size), or
// longer by chunks its RIFF size includes (the tags).
bool WavHoldsAllSound(const std::string& path, std::uint64_t dataBytes);
// The same of an open file, read by position.
bool WavHoldsAllSound(int fd, std::uint64_t dataBytes);

// True when an output of outputSeconds holds all of the deliveredSeconds of sound that went
// into it (encoders may add a little, never lose any).
bool HoldsAllSound(double outputSeconds, double deliveredSeconds);

// True when a source that announced announcedSeconds delivered all of them (deliveredSeconds
// counting what the file itself told the decoder to drop). A count the file states exactly
// (exact) may miss a few milliseconds; a stated length that decoders do not meet to the sample
// (WMA, Musepack) may miss 150 ms and 0.5 %.
bool DeliveredAllSound(double deliveredSeconds, double announcedSeconds, bool exact);

}  // namespace sonvia::convert
