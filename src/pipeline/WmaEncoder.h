#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FfmpegPtr.h"
#include "PcmFrames.h"
#include "PcmSample.h"

namespace sonvia {

// Writes a WMA file (wmav2 in ASF) from interleaved PCM, converting the declared input format
// to the rate and channel count the file was opened with.
class WmaEncoder {
 public:
  // Null when the encoder refuses the rate, channel count (at most 2) or bitrate, or the file
  // cannot be created. bitrateOrQuality as WmaEncoderBitrate takes it; tags: SetTag is
  // accepted (before the first Write).
  static std::unique_ptr<WmaEncoder> Open(std::uint32_t rate, std::uint32_t channels,
                                          std::uint32_t bitrateOrQuality, const std::string& path,
                                          bool tags);

  WmaEncoder(const WmaEncoder&) = delete;
  WmaEncoder& operator=(const WmaEncoder&) = delete;
  ~WmaEncoder();

  // The format of the PCM given to Write (16-bit signed or 8-bit unsigned). Only before the
  // first Write.
  bool SetInput(std::uint32_t rate, std::uint32_t channels, bool eightBit);
  // The same for any sample format a decode stream delivers.
  bool SetInput(std::uint32_t rate, std::uint32_t channels, PcmSample sample);
  // One tag before the first Write; both null ends the list. False when refused or too late.
  // "Title", "Author" and "Copyright" go into the content description; FFmpeg's muxer writes
  // every tag also as an extended descriptor, so these stand twice until the conversion's tag
  // pass removes the copies. "WM/TrackNumber" is the track number common readers show.
  bool SetTag(const char* name, const char* value);
  bool Write(const void* data, std::size_t size);
  // Finishes the file. False when any step failed; the incomplete file is then removed.
  bool Close();

  std::int64_t bitrate() const { return codec_->bit_rate; }
  // The errno of the first write to the file that failed (EFBIG at a file size limit); 0 when
  // none did.
  int error() const { return error_; }
  int packetSize() const { return packetSize_; }

 private:
  WmaEncoder() = default;
  bool Init(std::uint32_t rate, std::uint32_t channels, std::uint32_t bitrateOrQuality,
            const std::string& path);
  bool OpenCodec(std::uint32_t rate, std::uint32_t channels, std::uint32_t bitrateOrQuality);
  bool OpenOutput(const std::string& path);
  bool Start();
  void ConvertInput(const std::uint8_t* data, int frames);
  bool ToFifo(const std::uint8_t** in, int frames);
  void EncodeFull();
  void EncodeFrame(int samples);
  void SendToEncoder(const AVFrame* frame);
  // Marks the file as failed; averror (or the output's error) gives error().
  void Fail(int averror = 0);
  void EnsureScratch(int samples);

  ff::CodecContext codec_;
  ff::OutputContext output_;
  ff::Swr swr_;
  ff::AudioFifo fifo_;
  ff::Frame frame_;
  ff::Packet packet_;
  std::string path_;
  bool removable_ = false;  // the path is a regular file this encoder may delete on failure
  int packetSize_ = 0;

  std::uint32_t inRate_ = 0;
  std::uint32_t inChannels_ = 0;
  PcmSample inSample_ = PcmSample::S16;
  std::size_t inFrameBytes_ = 0;
  PcmFrames frames_;                    // whole input frames out of the bytes written
  std::vector<std::int32_t> unpacked_;  // 24-bit input as 32-bit

  std::vector<std::vector<float>> scratch_;  // planar float from the resampler
  std::vector<std::uint8_t*> scratchPlanes_;

  bool tagsOpen_ = true;
  bool started_ = false;
  bool failed_ = false;
  int error_ = 0;
  bool closed_ = false;
  std::int64_t samplesSent_ = 0;
};

}  // namespace sonvia
