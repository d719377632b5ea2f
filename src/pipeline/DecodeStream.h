#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FdInput.h"
#include "FfmpegPtr.h"
#include "ReadBudget.h"

namespace sonvia {

// How a stream decodes. threads: decoder threads (0: as many as the decoder likes); maxChannels:
// more channels than this are mixed down to stereo (0: every channel is kept).
struct DecodeOptions {
  int threads = 0;
  int maxChannels = 0;
};

// Why a source did not open as a stream.
enum class OpenFailure {
  None,
  Unreadable,   // missing, no regular file (a folder, a FIFO, a device), no permission, read error
  NotAudio,     // nothing FFmpeg recognises as sound within what opening may cost (a text file)
  Undecodable,  // audio without a usable decoder, or that decodes to nothing
};

// How far the length a source states can be trusted.
enum class LengthKind {
  Estimated,  // from the bitrate, or unknown (0)
  Stated,     // stated by the file, but decoders may give a little less (WMA, Musepack, MP4)
  Exact,      // an exact count (PCM, FLAC stream info, APE, Vorbis, MP3 frame count)
};

class DecodeStream;

// The result of opening a source; the caller must look at it.
struct [[nodiscard]] OpenedStream {
  std::unique_ptr<DecodeStream> stream;  // null on failure
  OpenFailure failure = OpenFailure::None;
};

// Decodes the first audio stream of a file into interleaved signed 16-bit PCM at the source's
// own rate and channel count (unsigned 8-bit when the source is 8-bit PCM), pulled in blocks.
// Whatever a file holds, reading it costs bounded memory and time (ReadBudget): a source that
// yields no sound within them is refused, or ends as failed.
class DecodeStream {
 public:
  // Anything but a regular file (a folder, a FIFO, a device) is refused without being opened.
  static OpenedStream Open(const std::string& path, const DecodeOptions& options = {});
  // The same of a file the caller opened (a regular file: see OpenRegularFile), named name
  // (its extension guides the probe); no path is opened.
  static OpenedStream Open(UniqueFd file, const std::string& name,
                           const DecodeOptions& options = {});

  DecodeStream(const DecodeStream&) = delete;
  DecodeStream& operator=(const DecodeStream&) = delete;
  ~DecodeStream();

  // Copies up to size next decoded bytes into out; fewer only at the end of the stream.
  std::size_t Read(std::uint8_t* out, std::size_t size);

  bool active() const { return !ended_ || PendingBytes() > 0; }
  bool failed() const { return failed_; }
  std::uint64_t position() const { return delivered_; }
  // The decoded bytes the file states it holds; 0 when it does not tell.
  std::uint64_t length() const { return length_; }
  LengthKind lengthKind() const { return lengthKind_; }
  // True when the length is only estimated from the bitrate (no count in the file).
  bool lengthEstimated() const { return lengthKind_ == LengthKind::Estimated; }
  // Decoded bytes the file told the decoder to drop so far (an encoder's delay and padding, as
  // an MP3's LAME header or an MP4's edit list states them): counted in length(), never
  // delivered.
  std::uint64_t trimmed() const { return trimmed_; }
  std::uint32_t rate() const { return rate_; }
  std::uint32_t channels() const { return static_cast<std::uint32_t>(outLayout_.channels()); }
  bool eightBit() const { return outFormat_ == AV_SAMPLE_FMT_U8; }
  std::uint32_t bitsPerSample() const { return eightBit() ? 8 : 16; }

 private:
  DecodeStream() = default;
  OpenFailure Init(const std::string& path, const DecodeOptions& options);
  OpenFailure OpenInput(const std::string& path);
  OpenFailure OpenDecoder(const DecodeOptions& options);
  void ComputeLength(const std::string& path);
  void CountTrimmed(const AVPacket& packet);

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

  ReadBudget budget_;               // before format_: it outlives the reading it watches
  std::unique_ptr<FdInput> input_;  // before format_: the reading of a file opened by the caller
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
  LengthKind lengthKind_ = LengthKind::Estimated;
  std::uint64_t trimmed_ = 0;
};

}  // namespace sonvia
