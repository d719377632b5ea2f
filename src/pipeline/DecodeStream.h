#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FfmpegPtr.h"

namespace sonvia {

// How a stream decodes. threads: decoder threads (0: as many as the decoder likes); maxChannels:
// more channels than this are mixed down to stereo (0: every channel is kept).
struct DecodeOptions {
  int threads = 0;
  int maxChannels = 0;
};

// Decodes the first audio stream of a file into interleaved signed 16-bit PCM at the source's
// own rate and channel count (unsigned 8-bit when the source is 8-bit PCM), pulled in blocks.
class DecodeStream {
 public:
  // Null when the file cannot be opened or holds no decodable audio stream. Anything but a
  // regular file (a folder, a FIFO, a device) is refused without being opened.
  static std::unique_ptr<DecodeStream> Open(const std::string& path,
                                            const DecodeOptions& options = {});

  DecodeStream(const DecodeStream&) = delete;
  DecodeStream& operator=(const DecodeStream&) = delete;
  ~DecodeStream();

  // Copies up to size next decoded bytes into out; fewer only at the end of the stream.
  std::size_t Read(std::uint8_t* out, std::size_t size);

  bool active() const { return !ended_ || PendingBytes() > 0; }
  bool failed() const { return failed_; }
  std::uint64_t position() const { return delivered_; }
  std::uint64_t length() const { return length_; }
  // True when the length is only estimated from the bitrate (no exact count in the file).
  bool lengthEstimated() const { return lengthEstimated_; }
  std::uint32_t rate() const { return rate_; }
  std::uint32_t channels() const { return static_cast<std::uint32_t>(outLayout_.channels()); }
  bool eightBit() const { return outFormat_ == AV_SAMPLE_FMT_U8; }
  std::uint32_t bitsPerSample() const { return eightBit() ? 8 : 16; }

 private:
  DecodeStream() = default;
  bool Init(const std::string& path, const DecodeOptions& options);
  bool OpenDecoder(const DecodeOptions& options);
  void ComputeLength();

  void Fill();
  void Step();
  void FeedPacket();
  void OnDecodeError();
  void Finish(bool failed);
  void Convert(const AVFrame& frame);
  bool IsDeliverable(const AVFrame& frame) const;
  void AppendBytes(const std::uint8_t* data, std::size_t size);
  bool ConfigureResampler(const AVFrame& frame);
  void FlushResampler();
  void AppendConverted(const std::uint8_t** in, int inSamples);
  std::size_t PendingBytes() const { return pendingEnd_ - pendingBegin_; }

  ff::InputContext format_;
  ff::CodecContext codec_;
  ff::Packet packet_;
  ff::Frame frame_;
  ff::Swr swr_;
  int streamIndex_ = -1;

  // Input side of the resampler as last configured.
  int swrInFormat_ = AV_SAMPLE_FMT_NONE;
  int swrInRate_ = 0;
  ff::ChannelLayout swrInLayout_;

  // Output format, fixed at open.
  AVSampleFormat outFormat_ = AV_SAMPLE_FMT_S16;
  std::uint32_t rate_ = 0;
  ff::ChannelLayout outLayout_;
  std::size_t frameBytes_ = 0;

  // Converted bytes not yet delivered: pending_[pendingBegin_, pendingEnd_).
  std::vector<std::uint8_t> pending_;
  std::size_t pendingBegin_ = 0;
  std::size_t pendingEnd_ = 0;

  bool packetHeld_ = false;  // packet_ read but not yet taken by the decoder
  bool draining_ = false;    // end of input sent to the decoder
  bool ended_ = false;
  bool failed_ = false;
  int errorsSinceGoodPacket_ = 0;
  std::uint64_t delivered_ = 0;
  std::uint64_t length_ = 0;
  bool lengthEstimated_ = true;
};

}  // namespace sonvia
