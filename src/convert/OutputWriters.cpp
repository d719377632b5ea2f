/*
 * Writes a decoded stream to a WAV file, to an external encoder's input or to the WMA encoder.
 * Each writer sets up its target and lets Pump move the blocks, then closes the target and turns
 * the outcome into a Written. Pump leaves the reason empty when the target refused data, and the
 * writer fills it in, since only the writer knows what its target reports. A reason Pump did set,
 * for a broken source, is kept unless the encoder process hit the file size limit.
 */
#include "OutputWriters.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>

#include "CommandLine.h"
#include "DecodeStream.h"
#include "EncoderArguments.h"
#include "EncoderProcess.h"
#include "ProgramLookup.h"
#include "SystemReason.h"
#include "WavFile.h"
#include "WavHeader.h"
#include "WmaEncoder.h"

namespace sonvia::convert {
namespace {

constexpr std::size_t kWavBlock = 10240;
constexpr std::size_t kEncoderBlock = 10000;

const char* const kSourceBroken = "Die Quelldatei ist beschädigt oder endet vorzeitig.";

void Report(const DecodeStream& stream, ConversionProgress& progress) {
  const std::uint64_t position = stream.position();
  // Relaxed is enough for a lone number that orders no other data; the callback is optional and
  // gets the same value.
  progress.position.store(position, std::memory_order_relaxed);
  if (progress.afterBlock) progress.afterBlock(position);
}

// Pulls every block of the stream and hands it to write(data, size), which returns false to
// stop. Returns how the pulling ended.
template <std::size_t Block, typename Write>
Written Pump(DecodeStream& stream, ConversionProgress& progress, const std::stop_token& stop,
             Write write) {
  std::array<std::uint8_t, Block> buffer;
  while (stream.active()) {
    // Asked before each block, so a stop waits for at most one read and one write.
    if (stop.stop_requested()) return {false, true, {}};
    const std::size_t n = stream.Read(buffer.data(), buffer.size());
    if (n > 0 && !write(buffer.data(), n)) {
      // A write may have failed just because the stop interrupted it; that is a cancellation, not
      // an error.
      if (stop.stop_requested()) return {false, true, {}};
      return {false, false, {}};
    }
    Report(stream, progress);
  }
  // The stream turns inactive on a decoding error as well as at its end, so leaving the loop is
  // not yet success.
  if (stream.failed()) return {false, false, kSourceBroken};
  return {true, false, {}};
}

// The encoder as the user knows it here ("lame", not the settings' "lame.exe").
std::string ProgramName(const std::vector<CommandArg>& args) {
  return args.empty() ? std::string() : ProgramDisplayName(args.front().value);
}

// Why the output could not be written whole: a file size limit is named, a full disk assumed.
std::string IncompleteText(int error) {
  if (error == EFBIG)
    return "Die Ausgabedatei kann nicht vollständig geschrieben werden. " + SystemReason(EFBIG) +
           ".";
  return "Die Ausgabedatei kann nicht vollständig geschrieben werden (Datenträger voll?).";
}

}  // namespace

Written WriteWav(DecodeStream& stream, const std::string& path, ConversionProgress& progress,
                 const std::stop_token& stop) {
  WavFile file;
  if (file.Create(path) != 0)
    return {false, false, "Die Ausgabedatei kann nicht geschrieben werden."};
  const auto header = MakeWavHeader(static_cast<std::uint16_t>(stream.channels()), stream.rate(),
                                    static_cast<std::uint16_t>(stream.bitsPerSample()), 0, 0);
  const auto write = [&](const void* data, std::size_t size) { return file.Write(data, size); };
  // If the header cannot be written, no block is pulled and the empty reason leads to the text
  // below.
  Written w = write(header.data(), header.size()) ? Pump<kWavBlock>(stream, progress, stop, write)
                                                  : Written{false, false, {}};
  // Runs after failure and cancellation too. Its own failure turns a good result into a bad one,
  // as data may fail to reach the disk this late.
  const bool finished = file.Finish();
  if (w.ok && !finished) w.ok = false;
  if (!w.ok && !w.cancelled && w.reason.empty()) w.reason = IncompleteText(file.error());
  return w;
}

namespace {

// An unnamed output (/proc/self/fd/N) goes to the encoder as the same descriptor, so that the
// path names it there too.
HandedFd HandedOutput(const std::string& outputPath) {
  static const std::string kProc = "/proc/self/fd/";
  if (!outputPath.starts_with(kProc)) return {};
  // "/proc/self/fd/7" gives {7, 7}. Numbers up to 2 are the standard streams and are not handed
  // over; atoi gives 0 for text without a number, which ends the same way.
  const int fd = std::atoi(outputPath.c_str() + kProc.size());
  return fd > 2 ? HandedFd{fd, fd} : HandedFd{};
}

}  // namespace

Written WriteThroughEncoder(const std::vector<CommandArg>& args, const std::string& outputPath,
                            DecodeStream& stream, ConversionProgress& progress,
                            const std::stop_token& stop) {
  const PcmFormat format{static_cast<std::uint16_t>(stream.channels()), stream.rate(),
                         static_cast<std::uint16_t>(stream.bitsPerSample()),
                         stream.sample() == PcmSample::F32};
  auto encoder = EncoderProcess::Start(JoinCommandLine(args), format, HandedOutput(outputPath));
  if (!encoder) {
    return {false, false,
            "Das Encoder-Programm \"" + ProgramName(args) + "\" kann nicht gestartet werden."};
  }
  Written w = Pump<kEncoderBlock>(stream, progress, stop, [&](const void* data, std::size_t size) {
    return encoder->Write(data, size, stop);
  });
  // The second test catches a stop that came after the last block, when Pump had already returned
  // success.
  if (w.cancelled || stop.stop_requested()) {
    encoder->Terminate();
    return {false, true, {}};
  }
  // The encoder has to be stopped before its result and end signal are judged. A stop request
  // during this wait again counts as cancelled.
  const bool encoderOk = encoder->Stop(stop);
  if (stop.stop_requested()) return {false, true, {}};
  // Comes before the general cases: an encoder killed by the size limit also stops reading, and
  // would otherwise be reported as having quit early or failed.
  if (encoder->endSignal() == SIGXFSZ) {
    return {false, false,
            "Das Encoder-Programm \"" + ProgramName(args) +
                "\" kann die Ausgabedatei nicht vollständig schreiben. " + SystemReason(EFBIG) +
                "."};
  }
  if (w.ok && !encoderOk) {
    return {
        false, false,
        "Das Encoder-Programm \"" + ProgramName(args) + "\" ist mit einem Fehler beendet worden."};
  }
  // Left over here is a refused write without a stop request: the encoder no longer took data. A
  // broken source already has its reason.
  if (!w.ok && w.reason.empty()) {
    w.reason =
        "Das Encoder-Programm \"" + ProgramName(args) + "\" hat vorzeitig aufgehört zu lesen.";
  }
  return w;
}

Written WriteWma(const Conversion& c, DecodeStream& stream, const std::string& path,
                 ConversionProgress& progress, const std::stop_token& stop) {
  const bool cbr = c.wma.mode == 0;
  // One parameter carries either value: 128 kbit/s becomes 128000, while in the other modes the
  // quality number is passed unchanged.
  const auto bitrate = static_cast<std::uint32_t>(cbr ? c.wma.cbrKbps * 1000 : c.wma.quality);
  const int index = c.wma.channelIndex;
  // Indexes 0, 1 and 2 give 1, 2 and 6 channels.
  const auto channels = static_cast<std::uint32_t>(index == 2 ? 6 : index + 1);
  auto encoder = WmaEncoder::Open(44100, channels, bitrate, path, true);
  if (!encoder) return {false, false, "Der WMA-Encoder lehnt diese Einstellungen ab."};
  // The input is described by the stream's own format, which may differ from the 44100 Hz and the
  // channel count the encoder was opened with.
  encoder->SetInput(stream.rate(), stream.channels(), stream.sample());
  // No track number for 0 or none; common readers show WM/TrackNumber, not the design's WM/Track.
  const std::string track = TrackArgument(c.tags.track);
  const std::array<std::pair<const char*, const std::string*>, 7> tags = {{
      {"Author", &c.tags.artist},
      {"Title", &c.tags.title},
      {"WM/AlbumTitle", &c.tags.album},
      {"WM/Genre", &c.tags.genre},
      {"WM/Year", &c.tags.year},
      {"WM/track", &track},
      {"WM/TrackNumber", &track},
  }};
  for (const auto& [name, value] : tags)
    encoder->SetTag(name, value->c_str());
  encoder->SetTag("Copyright", "Konvertiert mit Sonvia");
  encoder->SetTag(nullptr, nullptr);
  Written w = Pump<kEncoderBlock>(stream, progress, stop, [&](const void* data, std::size_t size) {
    return encoder->Write(data, size);
  });
  // Closed whatever Pump returned; success needs both. Cancellation and a broken source keep
  // Pump's result even when closing fails.
  const bool closed = encoder->Close();
  if ((w.ok && closed) || w.cancelled || !w.reason.empty()) return w;
  if (encoder->error() == EFBIG) return {false, false, IncompleteText(EFBIG)};
  return {false, false, "Die Ausgabedatei kann nicht vollständig geschrieben werden."};
}

}  // namespace sonvia::convert
