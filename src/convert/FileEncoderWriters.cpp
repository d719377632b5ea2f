#include "FileEncoderWriters.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "AudioFileEncoder.h"
#include "DecodeStream.h"
#include "PcmHash.h"

namespace sonvia::convert {
namespace {

using Tags = std::vector<std::pair<std::string, std::string>>;

constexpr std::size_t kBlock = 32768;

// The largest Rice partition order of the reference encoder's levels 0 to 8.
constexpr std::array<int, 9> kFlacPartitionOrders = {3, 3, 3, 4, 4, 5, 6, 6, 6};
constexpr int kOpusRate = 48000;

// Opus names its channels as Vorbis does (mapping family 1), by count.
constexpr std::array<std::uint64_t, 8> kOpusLayouts = {
    AV_CH_LAYOUT_MONO,    AV_CH_LAYOUT_STEREO,       AV_CH_LAYOUT_SURROUND,
    AV_CH_LAYOUT_QUAD,    AV_CH_LAYOUT_5POINT0_BACK, AV_CH_LAYOUT_5POINT1_BACK,
    AV_CH_LAYOUT_6POINT1, AV_CH_LAYOUT_7POINT1};

const char* const kRefused =
    "Der Encoder lehnt das Format der Quelldatei oder die Einstellungen ab.";
const char* const kSourceBroken = "Die Quelldatei ist beschädigt oder endet vorzeitig.";
const char* const kFormatChanged =
    "Die Quelldatei ändert ihr Format mitten im Stück (Abtastrate, Kanäle oder Bittiefe); so "
    "kann keine verlustfreie Kopie entstehen.";
const char* const kIncomplete =
    "Die Ausgabedatei kann nicht vollständig geschrieben werden (Datenträger voll?).";

Tags VorbisComments(const TagTexts& t) {
  return {{"TITLE", t.title}, {"ARTIST", t.artist}, {"ALBUM", t.album},
          {"GENRE", t.genre}, {"DATE", t.year},     {"TRACKNUMBER", t.track}};
}

// The MP4 muxer's names for iTunes' atoms.
Tags Mp4Tags(const TagTexts& t) {
  return {{"title", t.title}, {"artist", t.artist}, {"album", t.album},
          {"genre", t.genre}, {"date", t.year},     {"track", t.track}};
}

void Report(const DecodeStream& stream, ConversionProgress& progress) {
  const std::uint64_t position = stream.position();
  progress.position.store(position, std::memory_order_relaxed);
  if (progress.afterBlock) progress.afterBlock(position);
}

// Pulls the whole stream through the encoder; lossless: hashes what it hands the encoder.
Written Encode(const FileEncoderSetup& setup, const Tags& tags, bool lossless, DecodeStream& stream,
               const std::string& path, ConversionProgress& progress, const std::stop_token& stop) {
  auto encoder = AudioFileEncoder::Open(
      setup, PcmInput{stream.rate(), &stream.layout(), stream.sample()}, path, tags);
  if (!encoder) return {false, false, kRefused, {}};
  PcmHash hash;
  std::vector<std::uint8_t> buffer(kBlock);
  bool written = true;
  while (stream.active() && written) {
    if (stop.stop_requested()) return {false, true, {}, {}};
    const std::size_t n = stream.Read(buffer.data(), buffer.size());
    if (lossless) hash.Add(buffer.data(), n);
    written = n == 0 || encoder->Write(buffer.data(), n);
    Report(stream, progress);
  }
  if (stop.stop_requested()) return {false, true, {}, {}};
  const bool closed = encoder->Close();
  if (stream.formatChanged()) return {false, false, kFormatChanged, {}};
  if (stream.failed()) return {false, false, kSourceBroken, {}};
  if (!written || !closed) return {false, false, kIncomplete, {}};
  return {true, false, {}, lossless ? hash.Digest() : std::string()};
}

const char* OpusVbr(int mode) {
  if (mode == 1) return "constrained";
  if (mode == 2) return "off";
  return "on";
}

}  // namespace

Written WriteFlac(const Conversion& c, DecodeStream& stream, const std::string& path,
                  ConversionProgress& progress, const std::stop_token& stop) {
  FileEncoderSetup setup;
  setup.codec = "flac";
  setup.muxer = "flac";
  const int level = c.flac.level >= 0 && c.flac.level <= 8 ? c.flac.level : 5;
  setup.compressionLevel = level;
  // As the reference encoder's level of the same number: its largest partition order, and the
  // coefficient precision it takes for blocks of this size (4608 samples at 44.1 kHz). As small
  // a file as with FFmpeg's own choices (8 and 15 bits), and faster.
  setup.options = {{"lpc_coeff_precision", "12"},
                   {"max_partition_order", std::to_string(kFlacPartitionOrders[level])}};
  return Encode(setup, VorbisComments(c.tags), true, stream, path, progress, stop);
}

Written WriteOpus(const Conversion& c, DecodeStream& stream, const std::string& path,
                  ConversionProgress& progress, const std::stop_token& stop) {
  FileEncoderSetup setup;
  setup.codec = "libopus";
  setup.muxer = "ogg";
  setup.rate = kOpusRate;
  // The bitrate is that of stereo (and mono); more channels get as much for each pair.
  const std::int64_t channels = std::max<std::int64_t>(2, stream.channels());
  setup.bitRate = std::int64_t{std::clamp(c.opus.kbps, 6, 256)} * 1000 * channels / 2;
  setup.options = {{"vbr", OpusVbr(c.opus.mode)}};
  setup.layouts = kOpusLayouts;
  return Encode(setup, VorbisComments(c.tags), false, stream, path, progress, stop);
}

Written WriteAlac(const Conversion& c, DecodeStream& stream, const std::string& path,
                  ConversionProgress& progress, const std::stop_token& stop) {
  FileEncoderSetup setup;
  setup.codec = "alac";
  setup.muxer = "ipod";
  return Encode(setup, Mp4Tags(c.tags), true, stream, path, progress, stop);
}

}  // namespace sonvia::convert
