/*
 * Offers a BASS-style C interface over the program's own decoder and encoders. Callers hold
 * numeric handles, which each call looks up in one process-wide pair of registries: one for decode
 * streams, one for WMA encoders. Data is pulled: reading a stream returns PCM and, when an encoder
 * process is attached, passes the same bytes on to it. WMA encoders stand apart from the streams
 * and are fed by the caller through their own write call.
 */
#include "AudioLibrary.h"

#include <algorithm>
#include <array>

#include "DecodeStream.h"
#include "EncoderProcess.h"
#include "FfmpegLog.h"
#include "HandleRegistry.h"
#include "WmaEncoder.h"

namespace sonvia::bass {

namespace {

// One decode stream with at most one encoder process attached; a null encoder means that reads go
// to the caller alone. Members are destroyed in reverse order, so the encoder goes before the
// stream.
struct StreamEntry {
  std::unique_ptr<DecodeStream> stream;
  std::unique_ptr<EncoderProcess> encoder;
};

struct Library {
  HandleRegistry<StreamEntry> streams;
  HandleRegistry<WmaEncoder> wmaEncoders;
};

// Built on first use, so no start-up order between source files matters.
Library& TheLibrary() {
  static Library library;
  return library;
}

// The registry keeps ownership. Do not hold the pointer beyond BASS_StreamFree or BASS_Free.
StreamEntry* FindStream(HSTREAM handle) {
  return TheLibrary().streams.Find(handle);
}

HSTREAM CreateStream(bool mem, const char* file, std::uint64_t offset, std::uint64_t length,
                     std::uint32_t flags) {
  // Only whole files opened for decoding are served: memory sources, an offset, a length or a
  // missing kStreamDecode flag all give handle 0, the value for failure.
  if (mem || file == nullptr || offset != 0 || length != 0 || (flags & kStreamDecode) == 0) {
    return 0;
  }
  std::unique_ptr<DecodeStream> stream = DecodeStream::Open(file);
  if (!stream) return 0;
  auto entry = std::make_unique<StreamEntry>();
  entry->stream = std::move(stream);
  return TheLibrary().streams.Add(std::move(entry));
}

// The libraries linked at run time are the ones built against.
bool LibrariesRespond() {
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
  static constexpr std::array kDemuxers{"mp3", "wav",  "ogg", "aiff", "asf", "aac",
                                        "mov", "flac", "mpc", "mpc8", "ape"};
  return std::all_of(kDecoders.begin(), kDecoders.end(),
                     [](AVCodecID id) { return avcodec_find_decoder(id) != nullptr; }) &&
         std::all_of(kDemuxers.begin(), kDemuxers.end(),
                     [](const char* name) { return av_find_input_format(name) != nullptr; });
}

}  // namespace

// The arguments are ignored, as no output device is opened. No other call here checks that this
// one ran or succeeded.
bool BASS_Init(int, std::uint32_t, std::uint32_t, void*, void*) {
  ff::SilenceLog();
  return LibrariesRespond() && SourceCodecsPresent();
}

bool BASS_Free() {
  TheLibrary().streams.Clear();
  TheLibrary().wmaEncoders.Clear();
  return true;
}

HSTREAM BASS_StreamCreateFile(bool mem, const char* file, std::uint64_t offset,
                              std::uint64_t length, std::uint32_t flags) {
  return CreateStream(mem, file, offset, length, flags);
}
// This and the other variants named by format take the same path as BASS_StreamCreateFile and do
// not check the type, so a FLAC file is opened the same way through any of them.
HSTREAM BASS_WMA_StreamCreateFile(bool mem, const char* file, std::uint64_t offset,
                                  std::uint64_t length, std::uint32_t flags) {
  return CreateStream(mem, file, offset, length, flags);
}
HSTREAM BASS_AAC_StreamCreateFile(bool mem, const char* file, std::uint64_t offset,
                                  std::uint64_t length, std::uint32_t flags) {
  return CreateStream(mem, file, offset, length, flags);
}
HSTREAM BASS_MP4_StreamCreateFile(bool mem, const char* file, std::uint64_t offset,
                                  std::uint64_t length, std::uint32_t flags) {
  return CreateStream(mem, file, offset, length, flags);
}
HSTREAM BASS_FLAC_StreamCreateFile(bool mem, const char* file, std::uint64_t offset,
                                   std::uint64_t length, std::uint32_t flags) {
  return CreateStream(mem, file, offset, length, flags);
}
HSTREAM BASS_MPC_StreamCreateFile(bool mem, const char* file, std::uint64_t offset,
                                  std::uint64_t length, std::uint32_t flags) {
  return CreateStream(mem, file, offset, length, flags);
}
HSTREAM BASS_APE_StreamCreateFile(bool mem, const char* file, std::uint64_t offset,
                                  std::uint64_t length, std::uint32_t flags) {
  return CreateStream(mem, file, offset, length, flags);
}

std::uint32_t BASS_ChannelIsActive(HSTREAM stream) {
  const StreamEntry* entry = FindStream(stream);
  return entry != nullptr && entry->stream->active() ? 1 : 0;
}

// Returns the number of bytes read, or -1 for an unknown handle or a null buffer with a length
// above 0. Reading is also what drives an attached encoder.
std::int32_t BASS_ChannelGetData(HSTREAM stream, void* buffer, std::uint32_t length) {
  StreamEntry* entry = FindStream(stream);
  if (entry == nullptr || (buffer == nullptr && length > 0)) return -1;
  // The count is returned as a signed 32-bit number, so a request for 0xFFFFFFFF bytes is cut to
  // 2147483647 and cannot come back as a negative value that looks like the error.
  const std::size_t wanted = std::min<std::uint32_t>(length, 0x7FFFFFFF);
  const std::size_t got = entry->stream->Read(static_cast<std::uint8_t*>(buffer), wanted);
  // Only the bytes actually read are passed on; the rest of the buffer may hold old data.
  if (entry->encoder && got > 0) entry->encoder->Write(buffer, got);
  return static_cast<std::int32_t>(got);
}

std::uint64_t BASS_ChannelGetPosition(HSTREAM stream) {
  const StreamEntry* entry = FindStream(stream);
  return entry != nullptr ? entry->stream->position() : 0;
}

// An unknown handle gives 0 too, so 0 alone does not prove an empty stream.
std::uint64_t BASS_ChannelGetLength(HSTREAM stream) {
  const StreamEntry* entry = FindStream(stream);
  return entry != nullptr ? entry->stream->length() : 0;
}

bool BASS_ChannelGetInfo(HSTREAM stream, ChannelInfo* info) {
  const StreamEntry* entry = FindStream(stream);
  if (entry == nullptr || info == nullptr) return false;
  info->freq = entry->stream->rate();
  info->chans = entry->stream->channels();
  // Only 8-bit samples are flagged; any other depth is reported as 0.
  info->flags = entry->stream->eightBit() ? kSample8Bits : 0;
  return true;
}

bool BASS_ChannelGetAttributes(HSTREAM stream, std::uint32_t* freq, float* volume, float* pan) {
  const StreamEntry* entry = FindStream(stream);
  if (entry == nullptr) return false;
  if (freq != nullptr) *freq = entry->stream->rate();
  // Volume and pan are constants, since no setting for them is kept. Null pointers are skipped, so
  // a caller can ask for a single value.
  if (volume != nullptr) *volume = 1.0F;
  if (pan != nullptr) *pan = 0.0F;
  return true;
}

bool BASS_ChannelFailed(HSTREAM stream) {
  const StreamEntry* entry = FindStream(stream);
  return entry != nullptr && entry->stream->failed();
}

bool BASS_StreamFree(HSTREAM stream) {
  // The entry taken out is destroyed at the end of this statement, along with an encoder still
  // attached. Stop is not called here, so call BASS_Encode_Stop first when the encoder's result
  // matters.
  return TheLibrary().streams.Take(stream) != nullptr;
}

HENCODE BASS_Encode_Start(HSTREAM stream, const char* commandLine, std::uint32_t, void*, void*) {
  StreamEntry* entry = FindStream(stream);
  if (entry == nullptr || commandLine == nullptr || entry->encoder) return 0;
  // The format is taken from the stream itself, so the encoder is told the layout of the very
  // bytes that BASS_ChannelGetData will pass to it.
  const PcmFormat format{static_cast<std::uint16_t>(entry->stream->channels()),
                         entry->stream->rate(),
                         static_cast<std::uint16_t>(entry->stream->bitsPerSample())};
  entry->encoder = EncoderProcess::Start(commandLine, format);
  // This number is not registered anywhere: it only signals success, and the encoder is stopped
  // through the stream's handle. After a failed start the encoder stays null, so another start may
  // be tried.
  return entry->encoder ? NextHandleValue() : 0;
}

bool BASS_Encode_Stop(HSTREAM stream) {
  StreamEntry* entry = FindStream(stream);
  if (entry == nullptr || !entry->encoder) return false;
  const bool ok = entry->encoder->Stop();
  // Detaching lets the stream take a new encoder, even when Stop reported a failure; later reads
  // no longer feed the old one.
  entry->encoder.reset();
  return ok;
}

HENCODE BASS_WMA_EncodeOpenFile(std::uint32_t freq, std::uint32_t chans, std::uint32_t flags,
                                std::uint32_t bitrate, const char* file) {
  if (file == nullptr) return 0;
  // kWmaEncodeTags is the only flag looked at; other bits have no effect.
  return TheLibrary().wmaEncoders.Add(
      WmaEncoder::Open(freq, chans, bitrate, file, (flags & kWmaEncodeTags) != 0));
}

bool BASS_WMA_EncodeSetInput(HENCODE encoder, std::uint32_t freq, std::uint32_t chans,
                             bool eightBit) {
  WmaEncoder* wma = TheLibrary().wmaEncoders.Find(encoder);
  return wma != nullptr && wma->SetInput(freq, chans, eightBit);
}

bool BASS_WMA_EncodeSetTag(HENCODE encoder, const char* tag, const char* value) {
  WmaEncoder* wma = TheLibrary().wmaEncoders.Find(encoder);
  return wma != nullptr && wma->SetTag(tag, value);
}

bool BASS_WMA_EncodeWrite(HENCODE encoder, const void* buffer, std::uint32_t length) {
  WmaEncoder* wma = TheLibrary().wmaEncoders.Find(encoder);
  if (wma == nullptr || (buffer == nullptr && length > 0)) return false;
  return wma->Write(buffer, length);
}

bool BASS_WMA_EncodeClose(HENCODE encoder) {
  // Taking the encoder out first makes the handle invalid even if Close fails, so a second close
  // returns false. The object itself is destroyed on return.
  std::unique_ptr<WmaEncoder> wma = TheLibrary().wmaEncoders.Take(encoder);
  return wma != nullptr && wma->Close();
}

}  // namespace sonvia::bass
