#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FdInput.h"
#include "FfmpegPtr.h"
#include "PcmSample.h"
#include "ReadBudget.h"

namespace sonvia {

// What a stream makes of a source's samples.
enum class SampleDepth {
  // Signed 16-bit (unsigned 8-bit for an 8-bit source): what the WAV writer writes.
  Cd,
  // For lossless outputs: an integer source of more than 16 bits as 24-bit, a float (lossy)
  // source dithered to 16-bit, every other source as 16-bit.
  Lossless,
  // For lossy encoders: an integer source of more than 16 bits as 24-bit, a float source as
  // float, an 8-bit source as 8-bit, every other source as 16-bit.
  Full,
};

// How a stream decodes. threads: decoder threads (0: as many as the decoder likes); maxChannels:
// more channels than this are mixed down to stereo (0: every channel is kept). fixedFormat: a
// rate, channel layout or sample format that changes after the first frame ends the stream as
// failed (formatChanged()) instead of being converted to the first one.
struct DecodeOptions {
  int threads = 0;
  int maxChannels = 0;
  SampleDepth depth = SampleDepth::Cd;
  bool fixedFormat = false;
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

// Decodes the first audio stream of a file into interleaved PCM at the source's own rate and
// channel count, in the sample format the options' depth gives (sample()), pulled in blocks.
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
  // The channels as the source names them (the default layout of their count when it names
  // none); mixed down: stereo.
  const AVChannelLayout& layout() const { return *outLayout_.get(); }
  PcmSample sample() const { return sample_; }
  bool eightBit() const { return sample_ == PcmSample::U8; }
  // Bits each delivered sample takes: 8, 16, 24 or 32 (float).
  std::uint32_t bitsPerSample() const { return 8 * BytesOf(sample_); }
  // The stream failed because the source changed its format mid-stream (fixedFormat).
  bool formatChanged() const { return formatChanged_; }

 private:
  DecodeStream() = default;
  OpenFailure Init(const std::string& path, const DecodeOptions& options);
  OpenFailure OpenInput(const std::string& path);
  OpenFailure OpenDecoder(const DecodeOptions& options);
  void ChooseSample(int sourceFormat, SampleDepth depth);
  void ComputeLength(const std::string& path);
  void CountTrimmed(const AVPacket& packet);

  void Fill();
  void Step();
  void FeedPacket();
  void OnDecodeError();
  void Finish(bool failed);
  void Convert(const AVFrame& frame);
  bool IsDeliverable(const AVFrame& frame) const;
  bool KeepsFirstFormat(const AVFrame& frame);
  void AppendPackedS24(const std::int32_t* samples, std::size_t count);
  void AppendBytes(const std::uint8_t* data, std::size_t size);
  bool ConfigureResampler(const AVFrame& frame);
  bool SpreadToStereo(int inChannels);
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

  // Output format, fixed at open. outFormat_ is what the resampler makes: S32 for S24 samples,
  // which are packed from it.
  PcmSample sample_ = PcmSample::S16;
  AVSampleFormat outFormat_ = AV_SAMPLE_FMT_S16;
  bool dither_ = false;  // float to 16-bit with triangular dither
  std::uint32_t rate_ = 0;
  ff::ChannelLayout outLayout_;
  std::size_t frameBytes_ = 0;      // delivered bytes of one sample frame
  std::size_t swrFrameBytes_ = 0;   // the resampler's bytes of one sample frame
  std::vector<std::int32_t> wide_;  // the resampler's S32 output before packing

  // The first frame's format, kept with fixedFormat.
  bool fixedFormat_ = false;
  bool formatChanged_ = false;
  int firstFormat_ = AV_SAMPLE_FMT_NONE;
  int firstRate_ = 0;
  ff::ChannelLayout firstLayout_;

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
