#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "OutputFile.h"
#include "Result.h"

namespace sonvia::enc {

// What the MP4 file says of its one AAC track.
struct Mp4Track {
  int sampleRate = 0;
  std::vector<std::uint8_t> config;  // the encoder's AudioSpecificConfig
  int primingSamples = 0;            // the encoder's delay, cut by an edit list
};

// Writes an MP4 file with one AAC track as FFmpeg's mp4 and ipod muxers lay it out, index in
// front ("faststart"): ftyp, moov (sample tables, edit list, iTunes tags), free, mdat. The media
// goes to the file as it comes; Finish moves it back by the index's size and writes the index
// in front of it.
class Mp4Writer {
 public:
  // ipod: the brand iTunes files carry (.m4a, .m4b); else ISO MP4 (.mp4).
  Mp4Writer(OutputFile& out, Mp4Track track, bool ipod);

  // Starts the file; call once before the first frame.
  Status Begin();
  // One AAC frame of duration samples.
  Status Write(std::span<const std::uint8_t> frame, std::uint32_t duration);
  // Writes the index and the tags (FFmpeg metadata keys: title, artist, album, genre, date,
  // track "N" or "N/M").
  Status Finish(const std::vector<std::pair<std::string, std::string>>& tags);

  // The index for the frames written so far with the media starting at mediaOffset; 64-bit
  // chunk offsets when wide. Public for the tests.
  std::vector<std::uint8_t> Moov(const std::vector<std::pair<std::string, std::string>>& tags,
                                 std::uint64_t mediaOffset, bool wide) const;

 private:
  struct Chunk {
    std::uint64_t offset;  // from the start of the media
    std::uint32_t samples;
  };
  std::vector<Chunk> Chunks() const;
  Status MoveMediaBack(std::uint64_t from, std::uint64_t by);

  OutputFile* out_;
  Mp4Track track_;
  bool ipod_;
  std::uint64_t mediaStart_ = 0;  // where the media begins while it is written
  std::vector<std::uint32_t> sizes_;
  std::vector<std::uint32_t> durations_;
};

}  // namespace sonvia::enc
