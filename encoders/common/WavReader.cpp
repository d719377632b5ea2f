/*
 * Parses a WAV stream strictly forward and hands out its sound in whole frames. ReadHeader must
 * succeed first: it walks the chunks, lets ReadFormatChunk fill and check format_, and leaves the
 * stream at the first byte of sound. ReadFrames then continues from that position and uses
 * sizeKnown_ and remaining_ to decide where the sound ends. Failures travel up as one-line Status
 * reasons.
 */
#include "WavReader.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace sonvia::enc {

namespace {

constexpr std::uint32_t kUnknownSize = 0xFFFFFFFF;
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// KSDATAFORMAT_SUBTYPE_PCM and _IEEE_FLOAT after their first two bytes (the format tag).
constexpr std::array<std::uint8_t, 14> kGuidTail{0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

std::uint16_t Le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool IsId(const std::uint8_t* p, const char* id) {
  return std::memcmp(p, id, 4) == 0;
}

// Limits the format to what bytesPerFrame() can describe exactly. After success a frame has at
// least one byte, which ReadFrames needs because it divides by that size. Stereo at 24 bits must
// declare a block align of 2 * 24 / 8 = 6.
Status CheckFormat(const WavFormat& f, std::uint16_t blockAlign) {
  if (f.channels < 1 || f.channels > WavReader::kMaxChannels) {
    return Status::Fail("input has an unsupported channel count " + std::to_string(f.channels));
  }
  if (f.sampleRate < 1 || f.sampleRate > WavReader::kMaxSampleRate) {
    return Status::Fail("input has an unsupported sample rate " + std::to_string(f.sampleRate));
  }
  const int bits = f.bitsPerSample;
  if (f.floatSamples ? bits != 32 : bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    return Status::Fail("input has " + std::to_string(bits) +
                        (f.floatSamples ? " bits per float sample; only 32 is supported"
                                        : " bits per sample; only 8, 16, 24 and 32 are supported"));
  }
  if (blockAlign != f.bytesPerFrame()) return Status::Fail("input has an inconsistent fmt chunk");
  return Status::Ok();
}

}  // namespace

// A short read is a failure here, with a read error told apart from an early end; what names the
// part that was cut off.
Status WavReader::ReadExact(std::uint8_t* out, std::size_t size, const char* what) {
  if (std::fread(out, 1, size, in_) == size) return Status::Ok();
  if (std::ferror(in_)) return Status::Fail("cannot read the input");
  return Status::Fail(std::string("input ends inside the ") + what);
}

// Reads and discards, since a pipe cannot seek. The size is 64-bit because a chunk of 0xFFFFFFFF
// bytes plus its pad byte no longer fits in 32 bits.
Status WavReader::Skip(std::uint64_t size) {
  std::array<std::uint8_t, 4096> scratch;
  while (size > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, scratch.size()));
    Status s = ReadExact(scratch.data(), n, "WAV header");
    if (!s.ok()) return s;
    size -= n;
  }
  return Status::Ok();
}

Status WavReader::ReadFormatChunk(std::uint32_t size) {
  if (size < 16) return Status::Fail("input has a short fmt chunk");
  std::array<std::uint8_t, 40> fmt{};
  const std::size_t kept = std::min<std::size_t>(size, fmt.size());
  Status s = ReadExact(fmt.data(), kept, "fmt chunk");
  if (!s.ok()) return s;
  // Leaves the stream at the next chunk: a size of 18 is kept whole and skips 0, a size of 41
  // keeps 40 and skips 1 byte plus 1 pad byte.
  s = Skip(size - kept + (size & 1));
  if (!s.ok()) return s;

  const std::uint16_t tag = Le16(&fmt[0]);
  format_.channels = Le16(&fmt[2]);
  // Clamped so that a huge rate stays positive as an int; CheckFormat then refuses it as above
  // kMaxSampleRate.
  format_.sampleRate = static_cast<int>(std::min<std::uint32_t>(Le32(&fmt[4]), 0x7FFFFFFF));
  format_.bitsPerSample = Le16(&fmt[14]);
  std::uint16_t subformat = tag;
  if (tag == kFormatExtensible) {
    // The subformat is 16 bytes at offset 24: two bytes of format tag, then the fixed tail at 26
    // to 39, so all 40 bytes must have been read.
    if (kept < 40 || !std::equal(kGuidTail.begin(), kGuidTail.end(), fmt.begin() + 26)) {
      return Status::Fail("input is not PCM");
    }
    subformat = Le16(&fmt[24]);
    format_.channelMask = Le32(&fmt[20]);
  }
  if (subformat != kFormatPcm && subformat != kFormatFloat) {
    return Status::Fail("input is not PCM (format tag " + std::to_string(subformat) + ")");
  }
  format_.floatSamples = subformat == kFormatFloat;
  return CheckFormat(format_, Le16(&fmt[12]));
}

Status WavReader::ReadHeader() {
  std::array<std::uint8_t, 12> riff;
  if (std::fread(riff.data(), 1, riff.size(), in_) != riff.size() || !IsId(&riff[0], "RIFF") ||
      !IsId(&riff[8], "WAVE")) {
    return Status::Fail(std::ferror(in_) ? "cannot read the input" : "input is not a WAV stream");
  }
  // The RIFF size is not used: on a pipe it is often unknown (0xFFFFFFFF) or wrong.
  bool haveFormat = false;
  for (;;) {
    std::array<std::uint8_t, 8> chunk;
    Status s = ReadExact(chunk.data(), chunk.size(), "WAV header");
    // Once a fmt chunk was seen, running out of chunk headers is reported as missing sound data.
    if (!s.ok()) return haveFormat ? Status::Fail("input has no data chunk") : s;
    const std::uint32_t size = Le32(&chunk[4]);
    if (IsId(&chunk[0], "fmt ")) {
      s = ReadFormatChunk(size);
      if (!s.ok()) return s;
      haveFormat = true;
    } else if (IsId(&chunk[0], "data")) {
      if (!haveFormat) return Status::Fail("input has no fmt chunk before its data");
      sizeKnown_ = size != kUnknownSize;
      remaining_ = size;
      return Status::Ok();
    } else {
      s = Skip(static_cast<std::uint64_t>(size) + (size & 1));
      if (!s.ok()) return s;
    }
  }
}

Result<std::size_t> WavReader::ReadFrames(std::uint8_t* out, std::size_t maxFrames) {
  const std::size_t frameBytes = static_cast<std::size_t>(format_.bytesPerFrame());
  std::size_t frames = maxFrames;
  // Only whole frames are asked for: with 10 bytes left and 4-byte frames, that is 2 frames.
  if (sizeKnown_)
    frames = static_cast<std::size_t>(std::min<std::uint64_t>(frames, remaining_ / frameBytes));
  if (frames == 0) return std::size_t{0};
  const std::size_t got = std::fread(out, 1, frames * frameBytes, in_);
  if (got < frames * frameBytes && std::ferror(in_)) return Status::Fail("cannot read the input");
  // With an unknown size remaining_ is no limit and more bytes than it holds may arrive, so the
  // subtraction stops at 0 instead of wrapping.
  remaining_ -= std::min<std::uint64_t>(remaining_, got);
  // A partial frame at the very end is dropped.
  return got / frameBytes;
}

}  // namespace sonvia::enc
