/*
 * Walks the inputs to their end, adds each source to the batch, and then drives the batch from one
 * loop that alternates Poll with a look at the signals until Done. The batch calls back into
 * Started, Ended, FewTags and AlbumEnded, which turn its entries and results into report calls.
 * Inputs without a source are counted in totals_ during the walk and the batch's summary is added
 * at the end, so both decide the exit status. The first signal is kept in signal_ and outranks
 * failures in that status.
 */
#include "RunLoop.h"

#include <algorithm>
#include <csignal>

#include "LoudnessLines.h"
#include "OutputNaming.h"
#include "ProgressMath.h"

namespace sonvia::cli {
namespace cv = sonvia::convert;
namespace {

// Longest sleep while the batch is not busy, so that progress and a closed output are looked at
// even when nothing wakes the loop.
constexpr int kWaitMs = 100;
constexpr int kSignalCheckEvery = 256;  // sources walked between looks at the signals
constexpr auto kShowEvery = std::chrono::milliseconds(100);

int Percent(const cv::BatchProgress::Running& r) {
  return std::clamp(
      PercentOf(static_cast<std::int64_t>(r.position), static_cast<std::int64_t>(r.length)), 0,
      100);
}

}  // namespace

cv::BatchOptions BatchOptionsOf(const RunSettings& s, bool dryRun) {
  cv::BatchOptions o;
  o.format = s.format;
  o.encoder = s.encoder;
  o.naming = s.naming;
  o.outDir = s.outDir;
  o.keepTree = s.keepTree;
  o.deleteSource = s.deleteSource;
  o.carryOverTags = s.carryOverTags;
  o.replayGain = s.replayGain;
  o.jobs = s.jobs;
  o.existing = s.existing;
  o.dryRun = dryRun;
  // A source given twice ends as Dropped, which Ended reports as a note and Run takes out of the
  // total.
  o.dropDuplicates = true;
  o.cellOverrides = s.tags;
  return o;
}

namespace {
cv::BatchOptions Adjusted(cv::BatchOptions options,
                          const std::function<void(cv::BatchOptions&)>& adjust) {
  if (adjust) adjust(options);
  return options;
}
}  // namespace

// Members are set up in the header's order, so batch_ gets *this before signal_, totals_ and the
// times are initialized: a callback out of the Batch constructor would find them unset. The
// settings, inputs, report and signals are held by reference and must outlive the loop.
RunLoop::RunLoop(const RunSettings& settings, InputWalk& inputs, Report& report,
                 SignalPipe& signals, bool dryRun,
                 const std::function<void(cv::BatchOptions&)>& adjust)
    : settings_(settings),
      inputs_(inputs),
      report_(report),
      signals_(signals),
      dryRun_(dryRun),
      batch_(Adjusted(BatchOptionsOf(settings, dryRun), adjust), *this) {}

void RunLoop::Stop(int signal) {
  // Later signals neither change the exit status nor cancel again.
  if (signal == 0 || signal_ != 0) return;
  signal_ = signal;
  batch_.Cancel();
}

// Feeds every source of the inputs to the batch; false when a signal stopped the walk.
bool RunLoop::Walk() {
  int walked = 0;
  while (auto item = inputs_.Next()) {
    if (++walked % kSignalCheckEvery == 0) {
      if (const int signal = signals_.Wait(0)) {
        // The signal is only recorded here, as the batch has not started; Run cancels it after
        // Start.
        signal_ = signal;
        return false;
      }
    }
    if (!item->source) {
      ++totals_.failed;
      ++totals_.total;
      report_.Failed({0, item->input, {}}, item->problem);
      continue;
    }
    batch_.Add({item->source->path, item->source->root, std::nullopt});
  }
  return true;
}

int RunLoop::Run() {
  const bool walked = Walk();
  // Started even after an interrupted walk, so that the loop below still brings the batch to Done
  // and Finished is reported.
  batch_.Start();
  if (!walked) batch_.Cancel();
  while (true) {
    batch_.Poll();
    if (batch_.Done()) break;
    // A busy batch is polled again at once; otherwise the loop sleeps until a signal, a Wake or
    // the time limit.
    int signal = signals_.Wait(batch_.Busy() ? 0 : kWaitMs);
    if (signal == 0 && report_.OutputBroken()) signal = SIGPIPE;  // its reader is gone
    Stop(signal);
    ShowProgress(false);
  }
  const cv::BatchSummary& summary = batch_.Summary();
  // Walk has already counted inputs without a source, hence += here and for failed. Two of those
  // and a summary of 10 with 1 dropped give 2 + 10 - 1 = 11.
  totals_.total += summary.total - summary.dropped;
  totals_.converted = summary.converted;
  totals_.failed += summary.failed;
  totals_.skipped = summary.skipped;
  totals_.cancelled = summary.cancelled;
  totals_.audioSeconds = summary.audioSeconds;
  totals_.wallSeconds = std::chrono::duration<double>(Clock::now() - start_).count();
  // SIGINT (2) gives 130 even when files failed; skipped files alone leave the status at 0.
  const int status = signal_ != 0 ? 128 + signal_ : (totals_.failed > 0 ? 1 : 0);
  report_.Finished(totals_, status, signal_);
  return status;
}

void RunLoop::AlbumEnded(const cv::AlbumResult& album) {
  report_.Album(AlbumLineOf(album));
}

EntryInfo RunLoop::Info(int entry, const std::string& output) const {
  return {entry + 1, batch_.SourceOf(entry), output};
}

void RunLoop::FewTags(int entry) {
  report_.Note(Info(entry), FewTagsNote(entry + 1, " "));
}

void RunLoop::Started(int entry, const std::string& output) {
  report_.Started(Info(entry, output));
}

void RunLoop::Ended(int entry, const cv::EntryResult& r) {
  const EntryInfo info = Info(entry, r.output);
  switch (r.outcome) {
    case cv::EntryOutcome::Converted:
      report_.Converted(info, r.audioSeconds, r.conversion.tags, LoudnessOf(r.conversion));
      break;
    case cv::EntryOutcome::Failed:
      report_.Failed(info, r.reason);
      break;
    case cv::EntryOutcome::Cancelled:
      report_.Cancelled(info, r.incompleteRemoved);
      break;
    case cv::EntryOutcome::Skipped:
      report_.Skipped(info);
      break;
    case cv::EntryOutcome::Planned:
      // The remark stays empty when no output exists yet.
      report_.Planned(info, !r.outputExists ? std::string()
                            : settings_.existing == cv::ExistingOutputs::Skip
                                ? "vorhanden, wird übersprungen"
                                : "vorhanden, wird ersetzt");
      break;
    case cv::EntryOutcome::Dropped:
      report_.Note(info, "Die Datei ist schon einmal angegeben und wird nur einmal konvertiert.");
      break;
  }
}

ProgressSnapshot SnapshotOf(const cv::BatchProgress& progress,
                            const std::function<std::string(int entry)>& sourceOf, double elapsed) {
  ProgressSnapshot s;
  std::int64_t percents = 0;
  for (const auto& r : progress.running) {
    const int percent = Percent(r);
    percents += percent;
    s.running.push_back({r.entry + 1, sourceOf(r.entry), percent});
  }
  s.ended = progress.ended;
  s.found = progress.total;
  s.allFound = true;
  // Each source is worth 100 steps; the max keeps the scale above zero for an empty batch.
  const int position = BatchPosition(progress.ended, percents, 100 * std::max(progress.total, 1));
  s.overallPercent = OverallPercent(position, progress.total);
  s.speed = elapsed > 0 ? progress.audioSeconds / elapsed : 0;
  const double done = progress.total > 0 ? position / (100.0 * progress.total) : 0;
  // After 30 s with a quarter done, 30 * 0.75 / 0.25 = 90 s are left. Up to a thousandth done
  // there is no estimate, which also rules out a division by zero.
  if (done > 0.001) s.secondsLeft = elapsed * (1 - done) / done;
  return s;
}

ProgressSnapshot RunLoop::Snapshot() const {
  const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
  return SnapshotOf(
      batch_.Progress(), [this](int entry) { return batch_.SourceOf(entry); }, elapsed);
}

void RunLoop::ShowProgress(bool force) {
  if (dryRun_) return;
  const auto now = Clock::now();
  // While the batch is busy the loop turns without sleeping, so calls within 100 ms of the last
  // display are dropped.
  if (!force && now - shown_ < kShowEvery) return;
  shown_ = now;
  report_.Progress(Snapshot());
}

}  // namespace sonvia::cli
