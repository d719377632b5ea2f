#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "FfmpegPtr.h"
#include "PcmFrames.h"
#include "PcmSample.h"

namespace sonvia {

// What an in-process encoder writes: a libavcodec encoder into a libavformat muxer.
struct FileEncoderSetup {
  const char* codec = nullptr;  // encoder name: "flac", "libopus", "alac"
  const char* muxer = nullptr;  // muxer name: "flac", "ogg", "ipod"
  int rate = 0;                 // the rate it encodes at (through the resampler); 0: the input's
  std::int64_t bitRate = 0;     // bit/s; 0: the encoder's default
  int compressionLevel = -1;    // -1: the encoder's default
  std::vector<std::pair<std::string, std::string>> options;  // further encoder options
  // The channel layouts by count (a mask for 1, 2, ... channels) for an encoder that takes only
  // its own and lists none; empty: an encoder's own list, else the input's layout.
  std::span<const std::uint64_t> layouts;
};

// The PCM given to Write: interleaved, little-endian.
struct PcmInput {
  std::uint32_t rate = 0;
  const AVChannelLayout* layout = nullptr;
  PcmSample sample = PcmSample::S16;
};

// Writes one audio file from interleaved PCM with an FFmpeg encoder and muxer. The samples
// keep their order: channel n of the input is channel n of the file, named by the encoder's
// layout for that count where it has its own. 24-bit input is encoded at 24 bits by encoders
// that take 32-bit samples; the sample format is changed without dither otherwise (and the
// rate, where setup.rate asks for another, with the SoX resampler).
class AudioFileEncoder {
 public:
  // Null when the encoder or muxer is missing, refuses the format or the settings, or the
  // file cannot be created. tags: the container's metadata keys and texts (empty texts are
  // left out).
  static std::unique_ptr<AudioFileEncoder> Open(
      const FileEncoderSetup& setup, const PcmInput& input, const std::string& path,
      const std::vector<std::pair<std::string, std::string>>& tags);

  AudioFileEncoder(const AudioFileEncoder&) = delete;
  AudioFileEncoder& operator=(const AudioFileEncoder&) = delete;
  ~AudioFileEncoder();

  bool Write(const void* data, std::size_t size);
  // Encodes what is left and finishes the file. False when any step failed.
  bool Close();

  const AVCodecContext& codec() const { return *codec_; }

 private:
  AudioFileEncoder() = default;
  bool Init(const FileEncoderSetup& setup, const PcmInput& input, const std::string& path,
            const std::vector<std::pair<std::string, std::string>>& tags);
  bool OpenCodec(const FileEncoderSetup& setup, const PcmInput& input);
  bool OpenResampler(const FileEncoderSetup& setup, const PcmInput& input);
  int Convert(const std::uint8_t* data, int frames);
  void EncodeFrames(bool last);
  void Send(const AVFrame* frame);
  bool ReserveScratch(int samples);

  ff::CodecContext codec_;
  ff::OutputContext output_;
  ff::Swr swr_;
  ff::AudioFifo fifo_;
  ff::Packet packet_;
  ff::Frame frame_;
  ff::SampleBuffer scratch_;
  int scratchSamples_ = 0;
  int frameSize_ = 0;
  bool padLast_ = false;

  PcmSample inSample_ = PcmSample::S16;
  std::size_t inFrameBytes_ = 0;
  int inChannels_ = 0;
  PcmFrames frames_;                    // whole input frames out of the bytes written
  std::vector<std::int32_t> unpacked_;  // 24-bit input as 32-bit

  std::int64_t nextPts_ = 0;
  bool failed_ = false;
  bool closed_ = false;
};

}  // namespace sonvia
