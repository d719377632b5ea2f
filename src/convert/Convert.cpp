#include "Convert.h"

#include <fcntl.h>

#include <cerrno>

#include "CarriedTags.h"
#include "DecodeStream.h"
#include "OutputCheck.h"
#include "OutputRegistry.h"
#include "OutputWriters.h"
#include "RegularFile.h"
#include "SystemReason.h"
#include "TagPass.h"
#include "TempOutput.h"
#include "UniqueFd.h"

namespace sonvia::convert {
namespace {

ConversionResult Failure(std::string reason, bool notCreated = false) {
  ConversionResult r;
  r.outcome = Outcome::Failed;
  r.reason = std::move(reason);
  r.outputNotCreated = notCreated;
  return r;
}

bool NeedsStereo(OutputFormat format) {
  // lame and the Layer II encoder take at most two channels.
  return format == OutputFormat::Mp3 || format == OutputFormat::Mp2;
}

// The output name a conversion holds while it runs (reserved by whoever started it); given
// back unless it was committed.
class Reservation {
 public:
  explicit Reservation(const Conversion& c) : registry_(c.registry), path_(c.output) {}
  Reservation(const Reservation&) = delete;
  Reservation& operator=(const Reservation&) = delete;
  ~Reservation() {
    if (registry_ && !committed_) registry_->Release(path_);
  }
  const std::string& path() const { return path_; }
  // The output would be the source itself (a batch's registry has checked that already).
  bool refused(const Conversion& c) const {
    if (registry_) return registry_->IsSource(path_);
    const auto out = IdentityOf(path_);
    return out && out == IdentityOf(c.source);
  }
  OutputRegistry::Commit Commit(const std::string& temp) {
    committed_ = true;
    if (registry_) return registry_->CommitOutput(temp, path_);
    OutputRegistry::Commit commit;
    if (std::rename(temp.c_str(), path_.c_str()) != 0) {
      commit.error = errno;
      return commit;
    }
    commit.ok = true;
    commit.path = path_;
    return commit;
  }

 private:
  std::shared_ptr<OutputRegistry> registry_;
  std::string path_;
  bool committed_ = false;
};

Written WriteOutput(const Conversion& c, DecodeStream& stream, const std::string& path,
                    ConversionProgress& progress, const std::stop_token& stop) {
  switch (c.format) {
    case OutputFormat::Wav:
      return WriteWav(stream, path, progress, stop);
    case OutputFormat::Wma:
      return WriteWma(c, stream, path, progress, stop);
    default:
      return WriteThroughEncoder(c, stream, path, progress, stop);
  }
}

double Seconds(const DecodeStream& stream, std::uint64_t bytes) {
  const double frameBytes = static_cast<double>(stream.channels()) * stream.bitsPerSample() / 8;
  return static_cast<double>(bytes) / frameBytes / stream.rate();
}

// The kind of tag the output's container holds.
TagContainer ContainerOf(const Conversion& c) {
  switch (c.format) {
    case OutputFormat::Mp3:
    case OutputFormat::Mp2:
      return TagContainer::Id3v2;
    case OutputFormat::Ogg:
      return TagContainer::OggVorbis;
    case OutputFormat::Aac:
      return c.aac.outFormatIndex == 0 ? TagContainer::None : TagContainer::Mp4;
    case OutputFormat::Wma:
      return TagContainer::Asf;
    case OutputFormat::Wav:
      // The design's WAV writer takes no tags: a WAV output gets them only with carry-over.
      return c.carryOverTags ? TagContainer::Wav : TagContainer::None;
  }
  return TagContainer::None;
}

// What the encoders leave to be done on the finished temporary file, in place: the true MP3 or
// MP2 length frame (lame writes 4294967295 ms), the cells in their full form and, with
// carry-over, every tag and picture of the source (read through sourceFd, which stays valid
// should the source be removed meanwhile). Not ok: the output lacks what it should hold.
TagPassResult FinishTags(const Conversion& c, const DecodeStream& stream, const std::string& path,
                         int sourceFd) {
  TagPassRequest request;
  request.output = path;
  request.container = ContainerOf(c);
  request.cells = {c.tags.artist, c.tags.title, c.tags.album,
                   c.tags.genre,  c.tags.year,  c.tags.track};
  request.carryOver = c.carryOverTags;
  if (c.carryOverTags && sourceFd >= 0) request.source = ReadCarriedTags(sourceFd, c.source);
  request.lengthMs = static_cast<std::int64_t>(Seconds(stream, stream.position()) * 1000 + 0.5);
  return CarryTags(request);
}

// Why a finished output cannot count as converted; empty when it holds all the sound.
std::string CheckOutput(const DecodeStream& stream, const std::string& path, OutputFormat format) {
  const double delivered = Seconds(stream, stream.position());
  if (!stream.lengthEstimated() && !DeliveredAllSound(delivered, Seconds(stream, stream.length())))
    return "Die Quelldatei ist kürzer als angegeben (abgeschnitten?).";
  if (format == OutputFormat::Wav) {
    if (WavHoldsAllSound(path, stream.position())) return {};
    return "Die Ausgabedatei ist unvollständig (Datenträger voll?).";
  }
  const auto written = DemuxedSeconds(path);
  if (!written) return "Die Ausgabedatei kann nicht gelesen werden.";
  if (!HoldsAllSound(*written, delivered))
    return "Die Ausgabedatei ist unvollständig (Datenträger voll?).";
  return {};
}

// Writes the output under its temporary name, finishes its tags, checks it and gives it its
// final name.
ConversionResult WriteAndCommit(const Conversion& c, DecodeStream& stream, Reservation& reservation,
                                TempOutput& temp, int sourceFd, ConversionProgress& progress,
                                const std::stop_token& stop) {
  ConversionResult result;
  const Written written = WriteOutput(c, stream, temp.path(), progress, stop);
  result.delivered = stream.position();
  if (written.cancelled) {
    result.outcome = Outcome::Cancelled;
    result.incompleteRemoved = temp.Remove();
    return result;
  }
  std::string reason = written.reason;
  if (written.ok) {
    TagPassResult tags = FinishTags(c, stream, temp.path(), sourceFd);
    result.tags = std::move(tags.report);
    reason = tags.ok ? CheckOutput(stream, temp.path(), c.format) : tags.reason;
  }
  if (!written.ok && reason.empty()) reason = "Die Konvertierung ist fehlgeschlagen.";
  if (!reason.empty()) {
    result.outcome = Outcome::Failed;
    result.reason = reason;
    result.incompleteRemoved = temp.Remove();
    return result;
  }
  const OutputRegistry::Commit commit = reservation.Commit(temp.path());
  if (!commit.ok) {
    temp.Remove();
    if (commit.wouldReplaceSource) return Failure("Die Ausgabedatei wäre eine der Quelldateien.");
    return Failure(CannotCreateText(reservation.path(), commit.error), true);
  }
  temp.Release();
  result.outcome = Outcome::Converted;
  result.output = commit.path;
  return result;
}

}  // namespace

ConversionResult Convert(const Conversion& c, ConversionProgress& progress, std::stop_token stop) {
  Reservation reservation(c);
  const auto stamp = StampOf(c.source);
  const DecodeOptions options{c.decoderThreads, NeedsStereo(c.format) ? 2 : 0};
  std::unique_ptr<DecodeStream> stream = stamp ? DecodeStream::Open(c.source, options) : nullptr;
  if (!stream) return Failure("Die Quelldatei kann nicht geöffnet werden.");
  progress.length.store(stream->length(), std::memory_order_relaxed);
  const std::uint64_t bytesPerSecond =
      std::uint64_t{stream->rate()} * stream->channels() * stream->bitsPerSample() / 8;
  progress.bytesPerSecond.store(bytesPerSecond, std::memory_order_relaxed);

  if (reservation.refused(c)) return Failure("Die Ausgabedatei wäre eine der Quelldateien.");
  const std::string& target = reservation.path();
  if (PathExists(target) && !IsRegularFile(target))
    return Failure(CannotCreateText(target, EISDIR), true);
  int error = 0;
  std::optional<TempOutput> temp = TempOutput::Create(target, &error);
  if (!temp) return Failure(CannotCreateText(target, error), true);
  // The source's tags are read through this once the output is written.
  const UniqueFd sourceFd(
      c.carryOverTags ? ::open(c.source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)
                      : -1);

  ConversionResult result =
      WriteAndCommit(c, *stream, reservation, *temp, sourceFd.get(), progress, stop);
  result.source = *stamp;
  result.bytesPerSecond = bytesPerSecond;
  return result;
}

}  // namespace sonvia::convert
