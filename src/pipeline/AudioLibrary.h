#pragma once

#include <cstdint>
#include <string>

// The audio library the conversion routines are written against: decode-only streams pulled
// block by block, an encoder process fed from a stream, and an in-process WMA encoder.
// Built on FFmpeg. Handles are 32-bit; 0 means failure. Positions and lengths are byte counts
// of decoded data. Everything runs on the calling thread.
namespace sonvia::bass {

using HSTREAM = std::uint32_t;
using HENCODE = std::uint32_t;

inline constexpr std::uint32_t kStreamDecode = 0x200000;  // decode-only stream
inline constexpr std::uint32_t kSample8Bits = 1;          // ChannelInfo::flags: 8-bit samples
inline constexpr std::uint32_t kWmaEncodeTags = 0x10000;  // WMA encoder: tags before the sound

struct ChannelInfo {
  std::uint32_t freq = 0;   // sample rate in Hz
  std::uint32_t chans = 0;  // channel count
  std::uint32_t flags = 0;  // kSample8Bits for unsigned 8-bit samples
};

// Checks that FFmpeg's libraries are usable and that every decoder the source types need is
// present. The arguments are those of the original call and are not used.
bool BASS_Init(int device, std::uint32_t freq, std::uint32_t flags, void* window, void* clsid);
// Releases every stream and encoder still open.
bool BASS_Free();

// Decode-only streams over the whole file. All take the same arguments; mem, offset and length
// must be false, 0 and 0; flags must hold kStreamDecode.
HSTREAM BASS_StreamCreateFile(bool mem, const char* file, std::uint64_t offset,
                              std::uint64_t length, std::uint32_t flags);
HSTREAM BASS_WMA_StreamCreateFile(bool mem, const char* file, std::uint64_t offset,
                                  std::uint64_t length, std::uint32_t flags);
HSTREAM BASS_AAC_StreamCreateFile(bool mem, const char* file, std::uint64_t offset,
                                  std::uint64_t length, std::uint32_t flags);
HSTREAM BASS_MP4_StreamCreateFile(bool mem, const char* file, std::uint64_t offset,
                                  std::uint64_t length, std::uint32_t flags);
HSTREAM BASS_FLAC_StreamCreateFile(bool mem, const char* file, std::uint64_t offset,
                                   std::uint64_t length, std::uint32_t flags);
HSTREAM BASS_MPC_StreamCreateFile(bool mem, const char* file, std::uint64_t offset,
                                  std::uint64_t length, std::uint32_t flags);
HSTREAM BASS_APE_StreamCreateFile(bool mem, const char* file, std::uint64_t offset,
                                  std::uint64_t length, std::uint32_t flags);

// Nonzero while decoded data remains; 0 once the end has been delivered, and for handle 0.
std::uint32_t BASS_ChannelIsActive(HSTREAM stream);
// Fills buffer with up to length next decoded bytes (interleaved signed 16-bit little-endian,
// or unsigned 8-bit for 8-bit PCM sources) and returns their number; fewer than length only at
// the end; -1 on error. The same bytes go to an encoder started on the stream.
std::int32_t BASS_ChannelGetData(HSTREAM stream, void* buffer, std::uint32_t length);
std::uint64_t BASS_ChannelGetPosition(HSTREAM stream);
// Total decoded bytes; 0 when the decoder cannot tell.
std::uint64_t BASS_ChannelGetLength(HSTREAM stream);
bool BASS_ChannelGetInfo(HSTREAM stream, ChannelInfo* info);
// The sample rate; volume and pan may be null.
bool BASS_ChannelGetAttributes(HSTREAM stream, std::uint32_t* freq, float* volume, float* pan);
// True when the stream ended because of a read or decode error rather than at its end
// (a damaged frame that the decoder skips is not an error).
bool BASS_ChannelFailed(HSTREAM stream);
// Frees the stream and any encoder on it (an encoder still running is stopped first).
bool BASS_StreamFree(HSTREAM stream);

// Starts the command line (split by the Windows rules; the program looked for in the running
// executable's folder, then on PATH; "x.exe" not found is looked for as "x") with
// LC_ALL=C.UTF-8, and writes to its standard input a WAV header with both size fields
// 0xFFFFFFFF, then every block later pulled from the stream. 0 when no process started.
HENCODE BASS_Encode_Start(HSTREAM stream, const char* commandLine, std::uint32_t flags,
                          void* proc, void* user);
// Closes the encoder's input and waits for the process to end. True when the encoder took all
// the sound and exited with status 0; false when it failed, was killed, stopped reading early,
// or when there was no encoder on the stream.
bool BASS_Encode_Stop(HSTREAM stream);

// In-process WMA encoder writing file. 0 on failure (no encoder, a rate or channel count it
// cannot write, an unwritable file). bitrate: bit/s when above 100, else a quality 0 to 100.
HENCODE BASS_WMA_EncodeOpenFile(std::uint32_t freq, std::uint32_t chans, std::uint32_t flags,
                                std::uint32_t bitrate, const char* file);
// The format of the PCM later given to BASS_WMA_EncodeWrite; it is converted to the rate and
// channel count the encoder was opened with. Without this call, input is taken in that format.
bool BASS_WMA_EncodeSetInput(HENCODE encoder, std::uint32_t freq, std::uint32_t chans,
                             bool eightBit);
// Sets one tag; both null ends the tag list.
bool BASS_WMA_EncodeSetTag(HENCODE encoder, const char* tag, const char* value);
bool BASS_WMA_EncodeWrite(HENCODE encoder, const void* buffer, std::uint32_t length);
// Finishes and closes the file. False when any write failed; the file is then removed.
bool BASS_WMA_EncodeClose(HENCODE encoder);

}  // namespace sonvia::bass
