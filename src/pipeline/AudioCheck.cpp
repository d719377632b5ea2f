/*
 * Decides once whether the FFmpeg libraries found at run time can serve the program. The version
 * comparison runs first, and the search for decoders and demuxers follows only if it passes.
 */
#include "AudioCheck.h"

#include <algorithm>
#include <array>

#include "FfmpegLog.h"
#include "FfmpegPtr.h"

namespace sonvia {
namespace {

// The libraries linked at run time are the ones built against.
bool LibrariesRespond() {
  // The major version sits above the low 16 bits, so the shift ignores minor and micro: a
  // differing minor passes, a differing major fails.
  return avformat_version() >> 16 == LIBAVFORMAT_VERSION_MAJOR &&
         avcodec_version() >> 16 == LIBAVCODEC_VERSION_MAJOR &&
         swresample_version() >> 16 == LIBSWRESAMPLE_VERSION_MAJOR &&
         avutil_version() >> 16 == LIBAVUTIL_VERSION_MAJOR;
}

bool SourceCodecsPresent() {
  static constexpr std::array kDecoders{
      AV_CODEC_ID_MP3,       AV_CODEC_ID_MP2,    AV_CODEC_ID_MP1,    AV_CODEC_ID_PCM_S16LE,
      AV_CODEC_ID_PCM_S16BE, AV_CODEC_ID_PCM_U8, AV_CODEC_ID_VORBIS, AV_CODEC_ID_WMAV2,
      AV_CODEC_ID_WMAPRO,    AV_CODEC_ID_AAC,    AV_CODEC_ID_FLAC,   AV_CODEC_ID_MUSEPACK7,
      AV_CODEC_ID_MUSEPACK8, AV_CODEC_ID_APE};
  // Musepack needs two entries, as "mpc" reads stream version 7 and "mpc8" version 8.
  static constexpr std::array kDemuxers{"mp3", "wav",  "ogg", "aiff", "asf", "aac",
                                        "mov", "flac", "mpc", "mpc8", "ape"};
  return std::all_of(kDecoders.begin(), kDecoders.end(),
                     [](AVCodecID id) { return avcodec_find_decoder(id) != nullptr; }) &&
         std::all_of(kDemuxers.begin(), kDemuxers.end(),
                     [](const char* name) { return av_find_input_format(name) != nullptr; });
}

}  // namespace

bool AudioLibrariesUsable() {
  ff::SilenceLog();
  return LibrariesRespond() && SourceCodecsPresent();
}

}  // namespace sonvia
