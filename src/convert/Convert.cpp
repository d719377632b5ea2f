#include "Convert.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "AbsolutePath.h"
#include "CarriedTags.h"
#include "DecodeStream.h"
#include "Naming.h"
#include "OutputCheck.h"
#include "OutputFormats.h"
#include "OutputRegistry.h"
#include "OutputWriters.h"
#include "RegularFile.h"
#include "SystemReason.h"
#include "TagPass.h"
#include "TempOutput.h"
#include "TrackMeasure.h"

namespace sonvia::convert {
namespace {

ConversionResult Failure(std::string reason, bool notCreated = false) {
  ConversionResult r;
  r.outcome = Outcome::Failed;
  r.reason = std::move(reason);
  r.outputNotCreated = notCreated;
  return r;
}

std::string SourceOpenText(OpenFailure failure) {
  if (failure == OpenFailure::NotAudio) return "Die Quelldatei ist keine Audiodatei.";
  return "Die Quelldatei kann nicht geöffnet werden.";
}

// The output name a conversion holds while it runs (reserved by whoever started it); given
// back unless it was committed.
class Reservation {
 public:
  explicit Reservation(const Conversion& c)
      : c_(c), registry_(c.registry), path_(c.output), key_(c.outputKey) {}
  Reservation(const Reservation&) = delete;
  Reservation& operator=(const Reservation&) = delete;
  ~Reservation() {
    if (registry_ && !committed_) registry_->Release(key_);
  }
  const std::string& path() const { return path_; }
  // The output would be the source itself (a batch has checked that when it named the entry).
  bool refused() const {
    if (registry_) return false;
    const auto out = IdentityOf(path_);
    return out && out == IdentityOf(c_.source);
  }

  struct Commit {
    bool ok = false;
    int error = 0;  // errno of a failed rename; EEXIST: a file appeared at the name
    bool wouldReplaceSource = false;
    std::string path;  // where the output now stands
    std::optional<FileIdentity> identity;
  };
  // Gives the finished output its reserved name, checking once more what stands there now: a
  // source is never replaced; an output of this batch makes the name count up; of anything
  // else only the very file that stood there when the entry was named is replaced.
  Commit Finish(TempOutput& temp) {
    committed_ = true;
    Commit commit;
    std::optional<FileIdentity> expected = c_.replaceOnly;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const TempOutput::Committed done =
          temp.Commit(path_, expected, c_.syncData || expected.has_value(), c_.syncName);
      if (done.ok) {
        if (registry_) registry_->Written(c_.outputKey, key_, done.identity);
        commit.ok = true;
        commit.path = path_;
        commit.identity = done.identity;
        return commit;
      }
      commit.error = done.error;
      if (done.error != EEXIST || !registry_ || !NextName(commit)) {
        if (registry_) registry_->Release(key_);
        return commit;
      }
      expected.reset();
    }
    return commit;
  }

 private:
  // Something stands at the name that may not be replaced: a source (never), an output of this
  // batch under another spelling (counted past, as designed), or another program's file
  // (counted past only when counting is asked for). False when no other name may be tried.
  bool NextName(Commit& commit) {
    const auto name = registry_->CommitName(key_, IdentityOf(path_));
    if (!name) {
      commit.wouldReplaceSource = true;
      return false;
    }
    if (*name != key_) {
      SetName(*name);
      return true;
    }
    if (c_.existing != ExistingOutputs::Number) return false;
    registry_->Refuse(key_);
    const auto next = registry_->Reserve(c_.outputKey);
    if (!next) return false;
    SetName(*next);
    return true;
  }
  void SetName(const std::string& key) {
    path_ = path_.substr(0, path_.size() - FileNameOf(path_).size()) + FileNameOf(key);
    key_ = key;
  }

  const Conversion& c_;
  std::shared_ptr<OutputRegistry> registry_;
  std::string path_;
  std::string key_;
  bool committed_ = false;
};

// What the caller runs before the commit: an error when it refuses it.
std::string BeforeCommit(const Conversion& c, const TempOutput& temp) {
  if (!c.beforeCommit) return {};
  struct stat st {};
  if (::fstat(temp.fd(), &st) != 0) return "Die Konvertierung ist fehlgeschlagen.";
  return c.beforeCommit(FileIdentity{st.st_dev, st.st_ino});
}

double Seconds(const DecodeStream& stream, std::uint64_t bytes) {
  const double frameBytes = static_cast<double>(stream.channels()) * stream.bitsPerSample() / 8;
  return static_cast<double>(bytes) / frameBytes / stream.rate();
}

// What the encoders leave to be done on the finished temporary file, in place: the true MP3 or
// MP2 length frame (lame writes 4294967295 ms), the cells in their full form and, with
// carry-over, every tag and picture of the source (read when the source was opened). Not ok:
// the output lacks what it should hold, and must not be kept.
TagPassResult FinishTags(const Conversion& c, const DecodeStream& stream, const std::string& path,
                         CarriedTags carried, std::optional<TagProperties> loudness) {
  TagPassRequest request;
  request.output = path;
  // The design's WAV writer takes no tags: a WAV output gets them only with carry-over, and
  // measured loudness values alone.
  const bool riff = c.tagContainer == TagContainer::Riff;
  const bool cells = !riff || c.carryOverTags;
  request.container = cells || loudness ? c.tagContainer : TagContainer::None;
  if (cells) {
    request.cells = {c.tags.artist, c.tags.title, c.tags.album,
                     c.tags.genre,  c.tags.year,  c.tags.track};
  }
  request.emptyCellsRemove = cells;
  request.carryOver = c.carryOverTags;
  request.source = std::move(carried);
  request.loudness = std::move(loudness);
  if (FormatInfo(c.format).lengthFrame) {
    request.lengthMs = static_cast<std::int64_t>(Seconds(stream, stream.position()) * 1000 + 0.5);
  }
  // A WAV output has no tags of its own: with nothing to carry there is nothing to do.
  const CellTexts& t = request.cells;
  const bool noCells = t.artist.empty() && t.title.empty() && t.album.empty() && t.genre.empty() &&
                       t.year.empty() && t.track.empty();
  if (riff && noCells && request.source.empty() && !request.loudness) return {true, {}, {}};
  return CarryTags(request);
}

// Why a finished output cannot count as converted; empty when it holds all the sound.
std::string CheckOutput(const Conversion& c, const DecodeStream& stream, const TempOutput& temp,
                        const OutputFormatInfo& format, const Written& writer) {
  const std::string& path = temp.path();
  const double delivered = Seconds(stream, stream.position());
  const double accounted = Seconds(stream, stream.position() + stream.trimmed());
  if (!stream.lengthEstimated() && !DeliveredAllSound(accounted, Seconds(stream, stream.length()),
                                                      stream.lengthKind() == LengthKind::Exact))
    return "Die Quelldatei ist kürzer als angegeben (abgeschnitten?).";
  if (format.check != nullptr) return format.check(c, stream, path, writer);
  if (format.wavFile) {
    if (WavHoldsAllSound(temp.fd(), stream.position())) return {};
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
                                TempOutput& temp, CarriedTags carried, ConversionProgress& progress,
                                const std::stop_token& stop, const TrackMeasure& measure) {
  ConversionResult result;
  const OutputFormatInfo& format = FormatInfo(c.format);
  // An absolute path: a relative one beginning with "-" would reach an encoder as an option.
  const Written written = format.write(c, stream, AbsolutePath(temp.path()), progress, stop);
  result.delivered = stream.position();
  if (written.cancelled) {
    result.outcome = Outcome::Cancelled;
    result.incompleteRemoved = temp.Remove();
    return result;
  }
  if (progress.afterWrite) progress.afterWrite(stop);
  std::string reason = written.reason;
  if (written.ok) {
    TagPassResult tags = FinishTags(c, stream, temp.path(), std::move(carried), measure.Tags());
    result.tags = std::move(tags.report);
    if (tags.ok && progress.beforeCheck) progress.beforeCheck(temp.path());
    reason = tags.ok ? CheckOutput(c, stream, temp, format, written) : tags.reason;
  }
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
  if (std::string refused = BeforeCommit(c, temp); !refused.empty()) {
    result.outcome = Outcome::Failed;
    result.reason = std::move(refused);
    result.incompleteRemoved = temp.Remove();
    return result;
  }
  const Reservation::Commit commit = reservation.Finish(temp);
  if (!commit.ok) {
    temp.Remove();
    if (commit.wouldReplaceSource) return Failure("Die Ausgabedatei wäre eine der Quelldateien.");
    if (commit.error == EEXIST) {
      ConversionResult appeared = Failure("Die Ausgabedatei \"" + reservation.path() +
                                          "\" ist inzwischen von einem anderen Programm angelegt "
                                          "worden.");
      appeared.appearedMeanwhile = true;
      return appeared;
    }
    if (commit.error == ENOENT)
      return Failure("Der Ausgabeordner ist während der Konvertierung verschoben worden.");
    return Failure(CannotCreateText(reservation.path(), commit.error), true);
  }
  result.outcome = Outcome::Converted;
  result.output = commit.path;
  result.outputIdentity = commit.identity;
  return result;
}

}  // namespace

ConversionResult Convert(const Conversion& c, ConversionProgress& progress, std::stop_token stop) {
  Reservation reservation(c);
  // The source is opened once: its stamp, its sound and its tags all come from this one file.
  UniqueFd source = OpenRegularFile(c.source, O_RDONLY);
  const auto stamp = source.Valid() ? StampOf(source.Get()) : std::nullopt;
  const int tagsFd = source.Valid() ? ::fcntl(source.Get(), F_DUPFD_CLOEXEC, 0) : -1;
  const UniqueFd forTags(tagsFd);
  const OutputFormatInfo& info = FormatInfo(c.format);
  const DecodeOptions options{c.decoderThreads, info.maxChannels, info.depth, info.fixedFormat};
  OpenedStream opened =
      stamp ? DecodeStream::Open(std::move(source), c.source, options) : OpenedStream{};
  if (!opened.stream) return Failure(SourceOpenText(opened.failure));
  const std::unique_ptr<DecodeStream> stream = std::move(opened.stream);
  progress.length.store(stream->length(), std::memory_order_relaxed);
  const std::uint64_t bytesPerSecond =
      std::uint64_t{stream->rate()} * stream->channels() * stream->bitsPerSample() / 8;
  progress.bytesPerSecond.store(bytesPerSecond, std::memory_order_relaxed);

  if (reservation.refused()) return Failure("Die Ausgabedatei wäre eine der Quelldateien.");
  const std::string& target = reservation.path();
  // A folder, a FIFO or a dangling link under the final name is named for what it is (a batch
  // has looked at it when it named the entry).
  if (!c.registry) {
    if (const std::string what = NotRegularReason(KindAt(target)); !what.empty())
      return Failure(CannotCreateText(target, what), true);
  }
  int error = 0;
  std::optional<TempOutput> temp =
      TempOutput::Create(target, FormatInfo(c.format).unnamedOutput, &error,
                         c.outputFolder ? c.outputFolder->Get() : -1);
  if (!temp) return Failure(CannotCreateText(target, error), true);

  // The source's cover and further tags are read now, while it is the file being decoded (also
  // for an output that takes none: its record lists them as dropped).
  CarriedTags carried =
      c.carryOverTags && forTags.Valid() ? ReadCarriedTags(forTags.Get(), c.source) : CarriedTags{};
  // An album's tracks share their album artist too.
  const std::string albumArtist =
      c.replayGain != ReplayGainMode::Album || !forTags.Valid() ? std::string()
      : c.carryOverTags                                         ? carried.First("ALBUMARTIST")
                        : ReadCarriedTags(forTags.Get(), c.source).First("ALBUMARTIST");
  TrackMeasure measure(c, *stream);
  ConversionResult result =
      WriteAndCommit(c, *stream, reservation, *temp, std::move(carried), progress, stop, measure);
  if (result.converted()) measure.Fill(result, albumArtist);
  result.source = *stamp;
  result.bytesPerSecond = bytesPerSecond;
  return result;
}

}  // namespace sonvia::convert
