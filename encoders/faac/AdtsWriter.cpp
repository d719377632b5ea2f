/*
 * Turns raw AAC frames into ADTS by putting a 7-byte header, built from the encoder's
 * AudioSpecificConfig, in front of each. Create reads the header fields once and, for channel
 * configuration 0, has the program config element copied out of the config bit by bit. Write then
 * sends header, pending element and frame in that order.
 */
#include "AdtsWriter.h"

#include <array>

namespace sonvia::enc {

namespace {

constexpr int kHeaderSize = 7;
// The length field has 13 bits and counts header, element and frame together.
constexpr int kMaxFrameLength = (1 << 13) - 1;
constexpr int kIdPce = 5;

class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  // Bits past the end read as 0 while the position still advances, so a caller can parse straight
  // through and test overrun once at the end.
  int Read(int count) {
    int value = 0;
    for (int i = 0; i < count; ++i, ++pos_) {
      const std::size_t byte = pos_ / 8;
      const int bit = byte < bytes_.size() ? (bytes_[byte] >> (7 - pos_ % 8)) & 1 : 0;
      value = (value << 1) | bit;
    }
    return value;
  }
  void Align() { pos_ = (pos_ + 7) / 8 * 8; }
  bool overrun() const { return pos_ > bytes_.size() * 8; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

class BitWriter {
 public:
  void Put(int count, int value) {
    for (int i = count - 1; i >= 0; --i, ++pos_) {
      if (pos_ % 8 == 0) bytes_.push_back(0);
      bytes_.back() |= static_cast<std::uint8_t>(((value >> i) & 1) << (7 - pos_ % 8));
    }
  }
  void Align() { pos_ = bytes_.size() * 8; }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// Copies count bits and gives their value.
int Copy(BitReader& in, BitWriter& out, int count) {
  const int value = in.Read(count);
  out.Put(count, value);
  return value;
}

// The reader enters at bit 16 of the config and the writer at bit 3 of its output, so the same
// fields sit at different bit offsets on the two sides.
void CopyPce(BitReader& in, BitWriter& out) {
  Copy(in, out, 10);  // element tag, object type, sampling-frequency index
  int fiveBit = Copy(in, out, 4) + Copy(in, out, 4) + Copy(in, out, 4);  // front, side, back
  const int fourBit = Copy(in, out, 2) + Copy(in, out, 3);               // LFE, data
  fiveBit += Copy(in, out, 4);                                           // coupling
  for (const int mixdownBits : {4, 4, 3}) {  // mono, stereo, matrix mixdown
    if (Copy(in, out, 1) != 0) Copy(in, out, mixdownBits);
  }
  // Three front and one back entry with one LFE make 4 * 5 + 1 * 4 = 24 bits, copied as 16 and
  // then 8.
  for (int bits = fiveBit * 5 + fourBit * 4; bits > 0; bits -= 16)
    Copy(in, out, bits > 16 ? 16 : bits);
  // Each side pads to its own byte boundary. The comment after it is whole bytes, so the element
  // ends on a boundary and the frame can follow unshifted.
  out.Align();
  in.Align();
  for (int comment = Copy(in, out, 8); comment > 0; --comment)
    Copy(in, out, 8);
}

}  // namespace

std::vector<std::uint8_t> ProgramConfigElement(std::span<const std::uint8_t> config) {
  BitReader in(config);
  in.Read(5 + 4);  // object type, sampling-frequency index
  if (in.Read(4) != 0) return {};
  in.Read(3);  // frame length, core coder, extension flags
  BitWriter out;
  // The element ID belongs to the raw data block and is not in the config, so it is added here.
  out.Put(3, kIdPce);
  CopyPce(in, out);
  if (in.overrun()) return {};
  return out.take();
}

Result<AdtsWriter> AdtsWriter::Create(std::span<const std::uint8_t> config, OutputFile& out) {
  AdtsWriter writer(out);
  BitReader in(config);
  writer.objectType_ = in.Read(5);
  writer.frequencyIndex_ = in.Read(4);
  writer.channelConfig_ = in.Read(4);
  // Two bytes hold the 13 bits read above. ADTS stores the object type less one in two bits, hence
  // 1 to 4, and has no room for the explicit frequency that index 15 announces.
  if (config.size() < 2 || writer.objectType_ < 1 || writer.objectType_ > 4 ||
      writer.frequencyIndex_ > 12) {
    return Status::Fail("the encoder's stream does not fit in ADTS");
  }
  if (writer.channelConfig_ == 0) {
    writer.pce_ = ProgramConfigElement(config);
    if (writer.pce_.empty()) return Status::Fail("the encoder's channel layout is unreadable");
  }
  return writer;
}

Status AdtsWriter::Write(std::span<const std::uint8_t> frame) {
  const std::size_t length = kHeaderSize + pce_.size() + frame.size();
  if (length > kMaxFrameLength) return Status::Fail("an AAC frame is too large for ADTS");
  const auto n = static_cast<unsigned>(length);
  // For a 300-byte frame without an element, n is 307: the three length parts are 307 >> 11 = 0,
  // 307 >> 3 = 38 and 307 & 7 = 3.
  const std::array<std::uint8_t, kHeaderSize> header{
      0xFF,
      0xF1,  // MPEG-4, no CRC
      static_cast<std::uint8_t>(((objectType_ - 1) << 6) | (frequencyIndex_ << 2) |
                                (channelConfig_ >> 2)),
      static_cast<std::uint8_t>(((channelConfig_ & 3) << 6) | (n >> 11)),
      static_cast<std::uint8_t>((n >> 3) & 0xFF),
      static_cast<std::uint8_t>(((n & 7) << 5) | 0x1F),  // buffer fullness 0x7FF: variable rate
      0xFC};
  Status s = out_->Write(header.data(), header.size());
  if (s.ok() && !pce_.empty()) s = out_->Write(pce_.data(), pce_.size());
  // Later frames then neither carry the element nor count it in their length.
  pce_.clear();
  if (s.ok()) s = out_->Write(frame.data(), frame.size());
  return s;
}

}  // namespace sonvia::enc
