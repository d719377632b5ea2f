/*
 * Computes a fingerprint of a file's coded audio. The path is checked and opened, one audio stream
 * is picked, and its packets are fed in file order into a streaming XXH3 state whose digest
 * becomes hex text. Every failure leaves through a result with an empty hash and a German reason,
 * so a partial digest is never handed out.
 */
#include "AudioHash.h"

#include <xxhash.h>

#include <array>
#include <cstdint>
#include <memory>

#include "FfmpegLog.h"
#include "FfmpegPtr.h"
#include "RegularFile.h"

namespace sonvia {
namespace {

struct HashStateDeleter {
  void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
};
using HashState = std::unique_ptr<XXH3_state_t, HashStateDeleter>;

AudioHashResult Failed(const std::string& reason) {
  return {std::string(), reason};
}

ff::InputContext OpenInput(const std::string& path) {
  ff::Dictionary options;
  if (!options.Set("protocol_whitelist", "file")) return nullptr;
  // The "file:" prefix keeps a colon in the name from being taken for a protocol.
  const std::string url = "file:" + path;
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, url.c_str(), nullptr, options.address()) < 0) return nullptr;
  return ff::InputContext(raw);
}

// The first audio stream, found without decoding where the container names its streams in its
// header; the others are not read.
int FirstAudioStream(AVFormatContext* format) {
  auto find = [format] {
    for (unsigned i = 0; i < format->nb_streams; ++i) {
      if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
        return static_cast<int>(i);
    }
    return -1;
  };
  int index = find();
  // Some containers reveal their streams only in the packets, so probing is the fallback. Packets
  // it reads are buffered and still come out of av_read_frame, so none is lost to the hash.
  if (index < 0 && avformat_find_stream_info(format, nullptr) >= 0) index = find();
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    if (static_cast<int>(i) != index) format->streams[i]->discard = AVDISCARD_ALL;
  }
  return index;
}

}  // namespace

AudioHashResult HashAudioPackets(const std::string& path) {
  ff::SilenceLog();
  if (!IsRegularFile(path)) return Failed("Die Datei ist keine reguläre Datei.");
  ff::InputContext format = OpenInput(path);
  if (!format) return Failed("Die Datei kann nicht geöffnet werden.");
  const int index = FirstAudioStream(format.get());
  if (index < 0) return Failed("Die Datei enthält keine Tonspur.");
  HashState state(XXH3_createState());
  ff::Packet packet(av_packet_alloc());
  if (!state || !packet || XXH3_128bits_reset(state.get()) == XXH_ERROR)
    return Failed("Kein Speicher frei.");
  const std::array<std::uint32_t, 1> codec = {
      static_cast<std::uint32_t>(format->streams[index]->codecpar->codec_id)};
  // The codec id goes in first, so equal packet bytes under two codecs give different hashes.
  // Changing this order or width changes every hash.
  XXH3_128bits_update(state.get(), codec.data(), sizeof codec);
  std::uint64_t packets = 0;
  int error = 0;
  while ((error = av_read_frame(format.get(), packet.get())) >= 0) {
    // The index is still compared here because a stream that appears during reading was not there
    // to be marked for discarding.
    if (packet->stream_index == index && packet->size > 0) {
      XXH3_128bits_update(state.get(), packet->data, static_cast<std::size_t>(packet->size));
      ++packets;
    }
    av_packet_unref(packet.get());
  }
  // Only a true end of file counts; after any other error the state covers just part of the
  // stream.
  if (error != AVERROR_EOF) return Failed("Die Datei kann nicht ganz gelesen werden.");
  if (packets == 0) return Failed("Die Tonspur der Datei ist leer.");
  const XXH128_hash_t digest = XXH3_128bits_digest(state.get());
  return {HashHex(digest.high64, digest.low64), std::string()};
}

std::string HashHex(std::uint64_t high, std::uint64_t low) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(32);
  for (const std::uint64_t word : {high, low}) {
    // Sixteen steps of four bits per word, highest first, keep leading zeros: 0x1F becomes
    // fourteen zeros and then "1f".
    for (int shift = 60; shift >= 0; shift -= 4)
      text += kDigits[(word >> shift) & 0xF];
  }
  return text;
}

}  // namespace sonvia
