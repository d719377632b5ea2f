/*
 * Builds WAV data in memory, with each number written byte by byte in little-endian order whatever
 * the machine's own order is. MakeWav puts the header together from Append, PutLe32, Chunk and
 * FmtPayload, and adds the samples from TonePcm.
 */
#include "WavBuilder.h"

#include <cmath>
#include <random>

namespace sonvia::test {

Bytes TonePcm(const WavTone& tone) {
  Bytes pcm;
  // The fixed seed gives the same noise on each call, so equal tones give equal bytes.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> noise(-0.02, 0.02);
  const long frames = std::lround(tone.seconds * tone.sampleRate);
  for (long i = 0; i < frames; ++i) {
    for (int c = 0; c < tone.channels; ++c) {
      const double t = static_cast<double>(i) / tone.sampleRate;
      // Channel c sounds at 440 * (c + 1) Hz. The peak is 0.4 + 0.02 = 0.42, so 8-bit samples stay
      // within 75 to 181 and 16-bit ones within ±13762.
      const double v = 0.4 * std::sin(2 * M_PI * 440.0 * (c + 1) * t) + noise(random);
      if (tone.bits == 8) {
        pcm.push_back(static_cast<std::uint8_t>(std::lround(128 + 127 * v)));
      } else {
        PutLe16(pcm, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(32767 * v))));
      }
    }
  }
  return pcm;
}

void PutLe16(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutLe32(Bytes& out, std::uint32_t value) {
  // Low half first: 0x12345678 becomes 78 56 34 12.
  PutLe16(out, value & 0xFFFF);
  PutLe16(out, value >> 16);
}

void Append(Bytes& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

Bytes Chunk(const std::string& id, const Bytes& payload) {
  Bytes out;
  Append(out, id);
  PutLe32(out, static_cast<std::uint32_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  // Chunks start at even offsets. The pad byte is not counted in the size: 3 bytes of payload give
  // a size of 3 and 12 bytes in all.
  if (payload.size() % 2 == 1) out.push_back(0);
  return out;
}

Bytes FmtPayload(int channels, int sampleRate, int bits) {
  Bytes fmt;
  // Bytes per frame: 2 channels of 16 bits give 4, and at 44100 Hz a byte rate of 176400.
  const int align = channels * bits / 8;
  PutLe16(fmt, 1);
  PutLe16(fmt, channels);
  PutLe32(fmt, sampleRate);
  PutLe32(fmt, sampleRate * align);
  PutLe16(fmt, align);
  PutLe16(fmt, bits);
  return fmt;
}

Bytes MakeWav(const WavTone& tone, bool streaming) {
  const Bytes pcm = TonePcm(tone);
  Bytes out;
  Append(out, "RIFF");
  // The RIFF size leaves out its own 8 bytes: "WAVE" 4, the fmt chunk 8 + 16 and the data header 8
  // make 36 before the samples.
  PutLe32(out, streaming ? 0xFFFFFFFF : static_cast<std::uint32_t>(36 + pcm.size()));
  Append(out, "WAVE");
  const Bytes fmt = Chunk("fmt ", FmtPayload(tone.channels, tone.sampleRate, tone.bits));
  out.insert(out.end(), fmt.begin(), fmt.end());
  Append(out, "data");
  PutLe32(out, streaming ? 0xFFFFFFFF : static_cast<std::uint32_t>(pcm.size()));
  out.insert(out.end(), pcm.begin(), pcm.end());
  return out;
}

}  // namespace sonvia::test
