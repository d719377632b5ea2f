/*
 * Judges a finished output by reading it back. The lossless checks share DecodeAgain, which
 * decodes the file into a byte count and hashes, and Compare, which holds these against the source
 * stream's position and the hash its writer recorded. FLAC additionally has its header's MD5
 * compared, while Opus, being lossy, is checked by duration alone. The source stream must already
 * have been pulled to its end, as its position serves as the expected length.
 */
#include "OutputVerification.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <vector>

#include "DecodeStream.h"
#include "OutputCheck.h"
#include "PcmHash.h"

namespace sonvia::convert {
namespace {

constexpr std::size_t kBlock = 65536;

const char* const kUnreadable = "Die Ausgabedatei kann nicht gelesen werden.";
const char* const kOtherFormat =
    "Die Ausgabedatei hat nicht das Format der Quelldatei (Abtastrate, Kanäle oder Bittiefe).";
const char* const kOtherSamples =
    "Die Ausgabedatei enthält nicht genau die Samples der Quelldatei (Prüfung fehlgeschlagen).";
const char* const kWrongMd5 =
    "Die MD5-Prüfsumme im Kopf der FLAC-Datei passt nicht zu ihren Samples.";

struct Decoded {
  std::uint64_t bytes = 0;
  std::string hash;
  std::string md5;  // with md5 asked for
};

// Decodes path again as the lossless writers' streams deliver it; the reason when it cannot be
// read whole or differs in format from the source's stream. On one thread: FLAC and ALAC
// frames decode faster than frame threads hand them over.
std::optional<Decoded> DecodeAgain(const DecodeStream& source, const std::string& path, bool md5,
                                   std::string& reason) {
  const DecodeOptions options{1, 0, SampleDepth::Lossless, true};
  const auto output = DecodeStream::Open(path, options).stream;
  if (!output) {
    reason = kUnreadable;
    return std::nullopt;
  }
  // Compared before any decoding: byte counts and hashes mean the same only for equal formats, and
  // a mismatch gets its own message.
  if (output->rate() != source.rate() || output->channels() != source.channels() ||
      output->sample() != source.sample()) {
    reason = kOtherFormat;
    return std::nullopt;
  }
  PcmHash hash;
  PcmMd5 digest;
  std::vector<std::uint8_t> buffer(kBlock);
  while (output->active()) {
    const std::size_t n = output->Read(buffer.data(), buffer.size());
    hash.Add(buffer.data(), n);
    if (md5) digest.Add(buffer.data(), n);
  }
  // A decoding error also ends the loop, so it is asked for here; a partial hash must not go on to
  // Compare.
  if (output->failed()) {
    reason = kOtherSamples;
    return std::nullopt;
  }
  return Decoded{output->position(), hash.Digest(), md5 ? digest.Digest() : std::string()};
}

std::string Compare(const Decoded& decoded, const DecodeStream& source, const Written& written) {
  // An empty hash means that the writer recorded none or hashing failed. It is refused first,
  // because two empty hashes would otherwise compare equal.
  if (written.pcmHash.empty() || decoded.bytes != source.position() ||
      decoded.hash != written.pcmHash) {
    return kOtherSamples;
  }
  return {};
}

// The MD5 field of the stream info, the first metadata block after "fLaC".
std::string StreamInfoMd5(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // 4 bytes of "fLaC", 4 of block header and 34 of stream info make 42. The MD5 is the last 16 of
  // them, from offset 26.
  std::array<char, 42> head{};
  if (!in.read(head.data(), head.size())) return {};
  const std::string_view h(head.data(), head.size());
  // The top bit of the type byte only marks the last metadata block, so it is masked off. Type 0
  // with a 24-bit length of 34 is the stream info.
  const bool streamInfo = (static_cast<unsigned char>(h[4]) & 0x7F) == 0 && h[5] == 0 &&
                          h[6] == 0 && static_cast<unsigned char>(h[7]) == 34;
  if (h.substr(0, 4) != "fLaC" || !streamInfo) return {};
  return std::string(h.substr(26, 16));
}

}  // namespace

std::string VerifyFlac(const Conversion&, const DecodeStream& stream, const std::string& path,
                       const Written& written) {
  std::string reason;
  const auto decoded = DecodeAgain(stream, path, true, reason);
  if (!decoded) return reason;
  reason = Compare(*decoded, stream, written);
  if (!reason.empty()) return reason;
  // The computed MD5 is tested for being empty first: StreamInfoMd5 also returns an empty string
  // on failure, and two failures must not pass as a match.
  if (decoded->md5.empty() || StreamInfoMd5(path) != decoded->md5) return kWrongMd5;
  return {};
}

std::string VerifyAlac(const Conversion&, const DecodeStream& stream, const std::string& path,
                       const Written& written) {
  std::string reason;
  const auto decoded = DecodeAgain(stream, path, false, reason);
  if (!decoded) return reason;
  return Compare(*decoded, stream, written);
}

std::string CheckOpusLength(const Conversion&, const DecodeStream& stream, const std::string& path,
                            const Written&) {
  const auto end = DemuxedEndSeconds(path);
  if (!end) return kUnreadable;
  // Bytes to seconds: stereo at 16 bits has 4 bytes per frame, so 176400 bytes at 44100 Hz are 1
  // second.
  const double frameBytes = static_cast<double>(stream.channels()) * stream.bitsPerSample() / 8;
  const double delivered = static_cast<double>(stream.position()) / frameBytes / stream.rate();
  if (!HoldsAllSound(*end, delivered))
    return "Die Ausgabedatei ist unvollständig (Datenträger voll?).";
  return {};
}

}  // namespace sonvia::convert
