#include "Convert.h"

#include <cerrno>

#include "CarriedTags.h"
#include "DecodeStream.h"
#include "OutputCheck.h"
#include "OutputFormats.h"
#include "OutputRegistry.h"
#include "OutputWriters.h"
#include "RegularFile.h"
#include "SystemReason.h"
#include "TempOutput.h"

namespace sonvia::convert {
namespace {

ConversionResult Failure(std::string reason, bool notCreated = false) {
  ConversionResult r;
  r.outcome = Outcome::Failed;
  r.reason = std::move(reason);
  r.outputNotCreated = notCreated;
  return r;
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

double Seconds(const DecodeStream& stream, std::uint64_t bytes) {
  const double frameBytes = static_cast<double>(stream.channels()) * stream.bitsPerSample() / 8;
  return static_cast<double>(bytes) / frameBytes / stream.rate();
}

// What the encoders leave to be done on the finished file: the true length frame of an MP3 or
// MP2 (lame writes 4294967295 ms), and the cover and further tags of the source. A failure here
// leaves the output as the encoder wrote it.
void FinishTags(const Conversion& c, const DecodeStream& stream, const std::string& path) {
  if (FormatInfo(c.format).lengthFrame) {
    const auto ms = static_cast<std::int64_t>(Seconds(stream, stream.position()) * 1000 + 0.5);
    static_cast<void>(SetLengthFrame(path, ms));
  }
  if (!c.carryOverTags || c.tagContainer == TagContainer::None) return;
  const CarriedTags carried = ReadCarriedTags(c.source);
  if (!carried.empty()) static_cast<void>(WriteCarriedTags(path, carried));
}

// Why a finished output cannot count as converted; empty when it holds all the sound.
std::string CheckOutput(const Conversion& c, const DecodeStream& stream, const std::string& path,
                        const OutputFormatInfo& format, const Written& writer) {
  const double delivered = Seconds(stream, stream.position());
  if (!stream.lengthEstimated() && !DeliveredAllSound(delivered, Seconds(stream, stream.length())))
    return "Die Quelldatei ist kürzer als angegeben (abgeschnitten?).";
  if (format.check != nullptr) return format.check(c, stream, path, writer);
  if (format.wavFile) {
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
                                TempOutput& temp, ConversionProgress& progress,
                                const std::stop_token& stop) {
  ConversionResult result;
  const OutputFormatInfo& format = FormatInfo(c.format);
  const Written written = format.write(c, stream, temp.path(), progress, stop);
  result.delivered = stream.position();
  if (written.cancelled) {
    result.outcome = Outcome::Cancelled;
    result.incompleteRemoved = temp.Remove();
    return result;
  }
  if (written.ok) FinishTags(c, stream, temp.path());
  if (written.ok && progress.beforeCheck) progress.beforeCheck(temp.path());
  std::string reason =
      written.ok ? CheckOutput(c, stream, temp.path(), format, written) : written.reason;
  if (!written.ok && reason.empty()) reason = "Die Konvertierung ist fehlgeschlagen.";
  if (stop.stop_requested()) {
    // A stop during the tag pass or the check: nothing is committed.
    result.outcome = Outcome::Cancelled;
    result.incompleteRemoved = temp.Remove();
    return result;
  }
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
  const OutputFormatInfo& info = FormatInfo(c.format);
  const DecodeOptions options{c.decoderThreads, info.maxChannels, info.depth, info.fixedFormat};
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

  ConversionResult result = WriteAndCommit(c, *stream, reservation, *temp, progress, stop);
  result.source = *stamp;
  result.bytesPerSecond = bytesPerSecond;
  return result;
}

}  // namespace sonvia::convert
