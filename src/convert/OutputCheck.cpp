/*
 * Measures how much sound a finished file holds and compares it with what should be there. The
 * demuxing functions walk the packets of one audio stream through a shared PacketSpan, while WAV
 * files are judged by their 44-byte header and file size alone. The two comparisons at the end
 * only weigh seconds against tolerances, and a result that is too long passes both.
 */
#include "OutputCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <string_view>

#include "FfmpegLog.h"
#include "FfmpegPtr.h"
#include "RegularFile.h"

namespace sonvia::convert {
namespace {

constexpr double kOutputTolerance = 0.010;       // seconds an encoder may round away
constexpr double kExactSourceTolerance = 0.005;  // rounding of an exact count
constexpr double kSourceTolerance = 0.150;       // priming and padding a decoder drops
constexpr double kSourceRelativeTolerance = 0.005;

// Collects two measures of length, since packets may lack timestamps or durations; seconds() takes
// the larger. A packet without a timestamp counts in the sum only.
struct PacketSpan {
  double summed = 0;  // sum of the packets' durations
  double first = 0, end = 0;
  bool any = false;

  void Add(const AVPacket& packet, AVRational timeBase) {
    const double duration = packet.duration > 0 ? packet.duration * av_q2d(timeBase) : 0;
    summed += duration;
    if (packet.pts == AV_NOPTS_VALUE) return;
    const double start = packet.pts * av_q2d(timeBase);
    // first starts at 0, which min would keep: sound beginning at 5 s would seem to begin at 0.
    if (!any) first = start;
    first = std::min(first, start);
    end = std::max(end, start + duration);
    any = true;
  }
  double seconds() const { return std::max(summed, any ? end - first : 0.0); }
};

std::optional<PacketSpan> DemuxedSpan(const std::string& path) {
  ff::SilenceLog();
  ff::Dictionary options;
  if (!options.Set("protocol_whitelist", "file")) return std::nullopt;
  // The prefix keeps a path with a colon in it from being read as another protocol.
  const std::string url = "file:" + path;
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, url.c_str(), nullptr, options.address()) < 0) return std::nullopt;
  ff::InputContext format(raw);
  if (avformat_find_stream_info(raw, nullptr) < 0) return std::nullopt;
  const int index = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (index < 0) return std::nullopt;
  const AVRational timeBase = raw->streams[index]->time_base;
  ff::Packet packet(av_packet_alloc());
  if (!packet) return std::nullopt;
  PacketSpan span;
  // A read error ends the loop like the end of the file, so the span covers what could be read up
  // to there.
  while (av_read_frame(raw, packet.get()) >= 0) {
    if (packet->stream_index == index) span.Add(*packet, timeBase);
    av_packet_unref(packet.get());
  }
  return span;
}

}  // namespace

std::optional<double> DemuxedSeconds(const std::string& path) {
  const auto span = DemuxedSpan(path);
  if (!span) return std::nullopt;
  return span->seconds();
}

std::optional<double> DemuxedEndSeconds(const std::string& path) {
  const auto span = DemuxedSpan(path);
  if (!span) return std::nullopt;
  // Measured from time 0, not from the first packet: packets from -0.01 to 10 s give 10 here, but
  // 10.01 in DemuxedSeconds.
  return span->any ? span->end : span->summed;
}

bool WavHoldsAllSound(int fd, std::uint64_t dataBytes) {
  std::array<char, 44> header{};
  struct stat st {};
  if (::pread(fd, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size()) ||
      ::fstat(fd, &st) != 0) {
    return false;
  }
  // Reads a little-endian number from its highest byte down; the cast stops sign extension.
  const auto le32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
      v = v << 8 | static_cast<std::uint8_t>(header[at + static_cast<std::size_t>(i)]);
    return v;
  };
  const std::string_view h(header.data(), header.size());
  if (h.substr(0, 4) != "RIFF" || h.substr(8, 4) != "WAVE" || h.substr(36, 4) != "data") {
    return false;
  }
  const std::uint64_t field = le32(40);
  // An output of 4 GiB or more has both size fields at their largest value.
  const bool large = 44 + dataBytes > 0xFFFFFFFFull;
  const bool sizeOk = large ? field == 0xFFFFFFFFull : field == dataBytes;
  const auto fileSize = static_cast<std::uint64_t>(st.st_size);
  // With 1000 bytes of sound the file has 1044 bytes. With 100 bytes of tags behind it, it has
  // 1144 and the RIFF size must be 1136, as that field leaves out its first 8 bytes.
  if (!sizeOk || fileSize < 44 + dataBytes) return false;
  // Chunks behind the sound (the tags' LIST and ID3 chunks) count when the RIFF size covers them.
  return fileSize == 44 + dataBytes || (!large && le32(4) == fileSize - 8);
}

bool WavHoldsAllSound(const std::string& path, std::uint64_t dataBytes) {
  const UniqueFd fd = OpenRegularFile(path, O_RDONLY);
  return fd.Valid() && WavHoldsAllSound(fd.Get(), dataBytes);
}

bool HoldsAllSound(double outputSeconds, double deliveredSeconds) {
  return outputSeconds + kOutputTolerance >= deliveredSeconds;
}

// For an announced 200 s that is not exact the tolerance is 0.15 + 1 = 1.15 s, so 198.9 s pass and
// 198.8 s do not.
bool DeliveredAllSound(double deliveredSeconds, double announcedSeconds, bool exact) {
  const double tolerance = exact ? kExactSourceTolerance
                                 : kSourceTolerance + kSourceRelativeTolerance * announcedSeconds;
  return deliveredSeconds + tolerance >= announcedSeconds;
}

}  // namespace sonvia::convert
