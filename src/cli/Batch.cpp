/*
 * Drives a command-line run from one loop: sources are pulled from the input walk into a queue,
 * given a name reserved in the shared registry, handed to the runner, and reported when they end.
 * Between turns the loop waits on the signal pipe, which the runner's callback wakes as well. The
 * first signal ends the pulling and starting of entries and stops the runner; the loop then goes
 * on until no conversion is left, so that the report and the totals cover those too.
 */
#include "Batch.h"

#include <algorithm>

#include "EncoderSettings.h"
#include "FileIdentity.h"
#include "OutputTree.h"
#include "ProgressMath.h"
#include "RegularFile.h"
#include "SourceDeletion.h"
#include "SourceWalk.h"
#include "TagCells.h"

namespace sonvia::cli {
namespace cv = sonvia::convert;
namespace {

// Bounds the work of one turn, so that signals, finished conversions and the progress display get
// their share during a long walk.
constexpr int kWalkBudget = 256;  // sources found per turn of the loop
constexpr int kWaitMs = 100;
constexpr auto kShowEvery = std::chrono::milliseconds(100);

TagTexts ToTagTexts(const TagRow& row) {
  return {row[0], row[1], row[2], row[3], row[4], row[5]};
}

// A rate of zero counts as no audio instead of dividing by zero.
double SecondsOf(std::uint64_t bytes, std::uint64_t bytesPerSecond) {
  return bytesPerSecond == 0 ? 0.0
                             : static_cast<double>(bytes) / static_cast<double>(bytesPerSecond);
}

// The clamp keeps one conversion from adding more than a whole entry's share to the overall
// progress.
int Percent(const cv::ConversionRunner::Running& r) {
  return std::clamp(
      PercentOf(static_cast<std::int64_t>(r.position), static_cast<std::int64_t>(r.length)), 0,
      100);
}

}  // namespace

Batch::Batch(const RunSettings& settings, InputWalk& inputs, Report& report, SignalPipe& signals,
             bool dryRun)
    : settings_(settings),
      inputs_(inputs),
      report_(report),
      signals_(signals),
      dryRun_(dryRun),
      registry_(std::make_shared<cv::OutputRegistry>()),
      runner_([this] { signals_.Wake(); }) {}

int Batch::Run() {
  // Files named as inputs are sources of the run from the start: no output replaces one.
  for (const std::string& file : inputs_.files())
    registry_->AddSource(file);
  while (true) {
    if (signal_ == 0) {
      // Starting comes before walking ahead: free jobs are filled first, then the queue grows so
      // that the total becomes known early.
      StartEntries(kWalkBudget);
      WalkAhead(kWalkBudget);
    }
    if (Finished()) break;
    // While there is walking or planning left, the pipe is only polled. Otherwise the loop sleeps
    // up to kWaitMs, which still lets the progress move on when nothing wakes it.
    const bool busy = signal_ == 0 && (!inputs_.done() || dryRun_);
    const int signal = signals_.Wait(busy ? 0 : kWaitMs);
    // Only the first signal counts; it also decides the exit status, and later ones change
    // nothing.
    if (signal != 0 && signal_ == 0) {
      signal_ = signal;
      runner_.StopAll();
    }
    TakeFinished();
    ShowProgress(false);
  }
  totals_.wallSeconds = std::chrono::duration<double>(Clock::now() - start_).count();
  // The shell's convention: SIGINT, number 2, gives 130. A signal outweighs failures.
  const int status = signal_ != 0 ? 128 + signal_ : (totals_.failed > 0 ? 1 : 0);
  report_.Finished(totals_, status, signal_);
  return status;
}

bool Batch::Finished() const {
  if (runner_.Count() > 0) return false;
  // After a signal the entries still queued are dropped without a report.
  return signal_ != 0 || (inputs_.done() && pending_.empty());
}

// Takes the next source of the inputs into the queue; false when there is none left.
bool Batch::Pull() {
  while (auto item = inputs_.Next()) {
    // An input that gives no source counts as failed, but gets number 0 and enters neither found_
    // nor ended_, so it does not shift the progress.
    if (!item->source) {
      ++totals_.failed;
      report_.Failed({0, item->input, {}}, item->problem);
      continue;
    }
    // An output this run wrote, found again by the walk, is no source.
    if (registry_->IsOutput(item->source->path)) continue;
    Entry entry;
    // Numbers start at 1 and follow the order of the walk; they later identify the conversion in
    // the runner.
    entry.info = {++found_, item->source->path, {}};
    entry.source = std::move(*item->source);
    pending_.push_back(std::move(entry));
    return true;
  }
  return false;
}

void Batch::WalkAhead(int budget) {
  for (int i = 0; i < budget && !inputs_.done(); ++i) {
    if (!Pull()) break;
  }
}

void Batch::StartEntries(int budget) {
  for (int i = 0; i < budget && signal_ == 0; ++i) {
    // A dry run starts no conversions, so only the budget limits it.
    if (!dryRun_ && static_cast<int>(runner_.Count()) >= settings_.jobs) return;
    if (pending_.empty() && !Pull()) return;
    Entry entry = std::move(pending_.front());
    pending_.pop_front();
    StartEntry(std::move(entry));
  }
}

std::string Batch::FolderFor(const Source& source) const {
  const std::string base = OutputFolder(settings_.outDir, source.path);
  // Without a tree to keep, or with outputs beside their sources, the base folder is the final
  // one.
  if (!settings_.keepTree || settings_.outDir == kSourceFolderToken) return base;
  return cv::TreeOutputFolder(base, source.root, source.path);
}

// An existing file where an output would go that a folder input will give as a source later
// is a source of the run already: it is never replaced.
void Batch::ProtectFutureSource(const std::string& path) {
  // Only an existing regular file of a supported type can turn up as a source later; other files
  // need no protection.
  if (!IsRegularFile(path) || !cv::IsSupportedSource(path)) return;
  for (const std::string& folder : inputs_.folders()) {
    if (LiesInside(folder, path)) {
      registry_->AddSource(path);
      return;
    }
  }
}

// Names the entry's output and reserves it; why not, when it cannot have one.
std::optional<std::string> Batch::NameEntry(Entry& entry) {
  entry.tags = TagCellsFor(entry.source.path);
  for (std::size_t c = 0; c < entry.tags.size(); ++c) {
    // Tags given in the settings replace the file's own before naming, because the name may be
    // built from them.
    if (settings_.tags[c]) entry.tags[c] = *settings_.tags[c];
  }
  const std::string folder = FolderFor(entry.source);
  const std::string extension =
      OutputExtension(static_cast<int>(settings_.format), settings_.encoder.cbAACOutFormat);
  const OutputName name =
      NameOutput(settings_.naming, folder, entry.source.path, entry.tags, extension);
  if (name.fellBack) report_.Note(entry.info, FewTagsNote(entry.info.number, " "));
  const std::string base = OutputFolder(settings_.outDir, entry.source.path);
  // Whatever the mask and the tags say, nothing is written outside the output folder.
  if (!LiesInside(base, name.path))
    return "Der Name der Ausgabedatei führt aus dem Ausgabeordner hinaus.";
  // Made only after the check above, and not in a dry run, which leaves the disk as it is.
  if (folder != base && !dryRun_) {
    if (auto error = cv::MakeFoldersInside(base, folder)) return error;
  }
  // Both sources must be registered before Reserve is asked, or the output could be given the path
  // of one of them.
  registry_->AddSource(entry.source.path);
  ProtectFutureSource(name.path);
  const auto reserved = registry_->Reserve(name.path);
  if (!reserved) return "Die Ausgabedatei wäre eine der Quelldateien.";
  // The path Reserve returns is the one to use from here on, not the one asked for.
  entry.info.output = *reserved;
  return std::nullopt;
}

// Ends an entry that never reached the runner; it counts in ended_ too, so that the overall
// progress can still reach its end.
void Batch::Refuse(const Entry& entry, const std::string& reason) {
  ++ended_;
  ++totals_.failed;
  report_.Failed(entry.info, reason);
}

void Batch::StartEntry(Entry entry) {
  if (auto refusal = NameEntry(entry)) return Refuse(entry, *refusal);
  // A skipped output keeps its name reserved, so that later entries count on as before.
  const bool exists = cv::PathExists(entry.info.output);
  if (dryRun_) {
    ++ended_;
    report_.Planned(entry.info, !exists                  ? std::string()
                                : settings_.skipExisting ? "vorhanden, wird übersprungen"
                                                         : "vorhanden, wird ersetzt");
    return;
  }
  if (exists && settings_.skipExisting) {
    ++ended_;
    ++totals_.skipped;
    report_.Skipped(entry.info);
    return;
  }
  cv::Conversion conversion =
      cv::MakeConversion(settings_.format, settings_.encoder, entry.source.path, entry.info.output,
                         ToTagTexts(entry.tags));
  conversion.registry = registry_;
  conversion.carryOverTags = settings_.carryOverTags;
  conversion.decoderThreads = convert::DecoderThreadsFor(settings_.jobs);
  // Read before the entry is moved away. EndEntry and Snapshot use the same number to find the
  // entry in running_.
  const int number = entry.info.number;
  report_.Started(entry.info);
  running_.emplace(number, std::move(entry));
  runner_.Start(number, std::move(conversion));
}

void Batch::TakeFinished() {
  for (const auto& finished : runner_.TakeFinished())
    EndEntry(finished.id, finished.result);
}

void Batch::EndEntry(int number, const cv::ConversionResult& result) {
  const auto it = running_.find(number);
  if (it == running_.end()) return;
  Entry entry = std::move(it->second);
  running_.erase(it);
  ++ended_;
  // After a signal, a conversion that did not make it counts as cancelled, however it ended
  // (an encoder in the terminal's process group may have died of the same Ctrl+C).
  if (result.outcome == cv::Outcome::Converted) {
    entry.info.output = result.output;
    const double seconds = SecondsOf(result.delivered, result.bytesPerSecond);
    ++totals_.converted;
    totals_.audioSeconds += seconds;
    report_.Converted(entry.info, seconds, result.tags);
    // Once a signal has come, sources stay, even those whose conversion succeeded.
    if (settings_.deleteSource && signal_ == 0)
      cv::DeleteConvertedSource(entry.source.path, result.source, *registry_);
  } else if (signal_ != 0 || result.outcome == cv::Outcome::Cancelled) {
    ++totals_.cancelled;
    report_.Cancelled(entry.info, result.incompleteRemoved);
  } else {
    ++totals_.failed;
    report_.Failed(entry.info, result.reason);
  }
}

// Combines ended entries with the shares of the running ones, each source counting 100 steps. The
// speed is seconds of audio per second elapsed, from converted and running entries; failed ones
// add nothing.
ProgressSnapshot Batch::Snapshot() const {
  ProgressSnapshot s;
  std::int64_t percents = 0;
  double audio = totals_.audioSeconds;
  for (const auto& r : runner_.Progress()) {
    const auto entry = running_.find(r.id);
    const int percent = Percent(r);
    percents += percent;
    audio += SecondsOf(r.position, r.bytesPerSecond);
    s.running.push_back(
        {r.id, entry == running_.end() ? std::string() : entry->second.info.source, percent});
  }
  s.ended = ended_;
  s.found = found_;
  s.allFound = inputs_.done();
  // The maximum keeps the range above zero before the first source is found.
  const int position = BatchPosition(ended_, percents, 100 * std::max(found_, 1));
  s.overallPercent = OverallPercent(position, found_);
  const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
  s.speed = elapsed > 0 ? audio / elapsed : 0;
  const double done = found_ > 0 ? position / (100.0 * found_) : 0;
  // An estimate needs the final total and a little progress, which also rules out dividing by
  // zero. With 30 seconds elapsed and a quarter done, 30 * 0.75 / 0.25 gives 90 seconds left.
  if (s.allFound && done > 0.001) s.secondsLeft = elapsed * (1 - done) / done;
  return s;
}

void Batch::ShowProgress(bool force) {
  if (dryRun_) return;
  const auto now = Clock::now();
  // Limits the report to one update per kShowEvery unless forced, however often the loop turns.
  if (!force && now - shown_ < kShowEvery) return;
  shown_ = now;
  report_.Progress(Snapshot());
}

}  // namespace sonvia::cli
