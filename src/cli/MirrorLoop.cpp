/*
 * Drives a mirror run from one loop: Run polls it, looks for signals and refreshes the progress in
 * turn until the run is done. The run answers through the callbacks (Started, Ended, AlbumEnded
 * and the notes), which turn its results into report calls. Items left alone gather in mirror_ as
 * they end, and Run adds the counts before it reports the summary. Prepare comes before Run, which
 * starts what was planned.
 */
#include "MirrorLoop.h"

#include "LoudnessLines.h"

#include <csignal>

#include "InputWalk.h"
#include "OutputFormats.h"
#include "OutputNaming.h"
#include "RunLoop.h"

namespace sonvia::cli {
namespace cv = sonvia::convert;
namespace {

constexpr int kWaitMs = 100;
constexpr auto kShowEvery = std::chrono::milliseconds(100);

// ASCII letters only, whatever the locale; the bytes of UTF-8 characters pass unchanged.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

cv::MirrorRunOptions MirrorRunOptionsOf(const RunSettings& settings, const CliOptions& options) {
  cv::MirrorRunOptions o;
  o.batch = BatchOptionsOf(settings, false);
  o.batch.keepTree = true;
  // Needs options.mirror to be set; RunProgram comes here only when it is.
  o.library = AbsolutePath(*options.mirror);
  o.plan.prune = options.prune;
  o.plan.folderPictures = options.folderImages;
  if (options.copySameFormat) {
    for (const cv::FormatExtension& e : cv::FormatInfo(settings.format).extensions)
      o.plan.copyExtensions.push_back(Lower(e.text));
  }
  o.shard = options.shard.value_or(cv::MirrorShard{});
  o.dryRun = options.dryRun;
  return o;
}

MirrorLoop::MirrorLoop(cv::MirrorRunOptions options, Report& report, SignalPipe& signals)
    : report_(report), signals_(signals), dryRun_(options.dryRun), run_(std::move(options), *this) {
  // Makes MirrorCountsText word the totals as a plan.
  mirror_.planned = dryRun_;
}

bool MirrorLoop::Prepare() {
  return run_.Prepare();
}

void MirrorLoop::Stop(int signal) {
  // Only the first signal counts: a later one neither cancels again nor changes the exit status.
  if (signal == 0 || signal_ != 0) return;
  signal_ = signal;
  run_.Cancel();
}

// Cancelling does not leave the loop, which polls on until the run says it is done. The summary is
// reported even when a signal kept the run from starting.
int MirrorLoop::Run() {
  // A signal while the plan was made: nothing is begun.
  signal_ = signals_.Wait(0);
  if (signal_ == 0) {
    run_.Start();
    while (true) {
      run_.Poll();
      if (run_.Done()) break;
      // A busy run is polled again without delay; otherwise up to 100 ms may pass before the next
      // turn.
      int signal = signals_.Wait(run_.Busy() ? 0 : kWaitMs);
      if (signal == 0 && report_.OutputBroken()) signal = SIGPIPE;  // its reader is gone
      Stop(signal);
      ShowProgress();
    }
  }
  const cv::MirrorSummary& summary = run_.Summary();
  Totals totals;
  totals.total = summary.items.total;
  totals.converted = summary.items.converted;
  totals.failed = summary.items.failed;
  totals.skipped = summary.items.skipped;
  totals.cancelled = summary.items.cancelled;
  totals.audioSeconds = summary.items.audioSeconds;
  // Counted from the construction of this object, so the time spent in Prepare is included.
  totals.wallSeconds = std::chrono::duration<double>(Clock::now() - start_).count();
  mirror_.counts = summary.done;
  totals.mirror = mirror_;
  // A signal outranks failures: SIGINT (2) gives 130 even if items failed. Skipped items alone
  // leave the status at 0.
  const int status = signal_ != 0 ? 128 + signal_ : (totals.failed > 0 ? 1 : 0);
  report_.Finished(totals, status, signal_);
  return status;
}

std::string MirrorLoop::Shown(const std::string& path, const std::string& folder) const {
  // The slash is part of the comparison: with folder "/m", "/m/Album/1.mp3" becomes "Album/1.mp3"
  // but "/music/1.mp3" stays whole. The folder itself also stays whole, so the result is not cut
  // to nothing.
  if (path.size() > folder.size() + 1 && path.starts_with(folder + "/"))
    return path.substr(folder.size() + 1);
  return path;
}

MirrorLine MirrorLoop::LineOf(int item, const cv::MirrorItemResult& r) const {
  MirrorLine line;
  line.number = item + 1;
  line.kind = r.done;
  line.reason = r.action.reason;
  line.planned = r.entry.outcome == cv::EntryOutcome::Planned;
  const cv::MirrorFolders& folders = run_.Folders();
  if (!r.action.source.empty()) line.source = folders.library + "/" + r.action.source;
  line.output = r.entry.output;
  line.sourceShown = r.action.source;
  line.outputShown = Shown(line.output, folders.mirror);
  if (line.planned) line.error = r.action.error;
  // The plan's reason explains a different action here, so it is replaced.
  if (r.done == cv::MirrorActionKind::LeftAlone &&
      r.action.kind != cv::MirrorActionKind::LeftAlone) {
    // Changed since the plan: a file took the output's place, or the output was changed.
    const bool taken = r.entry.outputExists || r.entry.conversion.appearedMeanwhile;
    line.reason = taken ? cv::MirrorReason::NotMadeHere : cv::MirrorReason::ChangedByUser;
  }
  line.audioSeconds = r.entry.audioSeconds;
  line.loudness = LoudnessOf(r.entry.conversion);
  return line;
}

// Number 0 marks a note that belongs to no item, as items are reported from 1. While the mirror
// folder is still empty, the option's name stands in for it.
void MirrorLoop::Note(const std::string& text) {
  report_.Note(
      {0, run_.Folders().mirror.empty() ? std::string("--mirror") : run_.Folders().mirror, {}},
      text);
}

void MirrorLoop::FewTags(int item) {
  report_.Note({item + 1, run_.SourceOf(item), {}}, FewTagsNote(item + 1, " "));
}

void MirrorLoop::Started(int item, const std::string& output) {
  report_.Started({item + 1, run_.SourceOf(item), output});
}

// Failed and cancelled items return early and so never get a mirror line or enter
// mirror_.leftAlone. The other outcomes, planned ones included, go on to LineOf.
void MirrorLoop::Ended(int item, const cv::MirrorItemResult& r) {
  const EntryInfo info{item + 1, run_.SourceOf(item), r.entry.output};
  switch (r.entry.outcome) {
    case cv::EntryOutcome::Failed:
      report_.Failed(info, r.entry.reason);
      return;
    case cv::EntryOutcome::Cancelled:
      report_.Cancelled(info, r.entry.incompleteRemoved);
      return;
    default:
      break;
  }
  const MirrorLine line = LineOf(item, r);
  if (line.kind == cv::MirrorActionKind::LeftAlone) mirror_.leftAlone.push_back(line);
  report_.Mirror(line);
}

void MirrorLoop::AlbumEnded(const cv::AlbumResult& album) {
  report_.Album(AlbumLineOf(album));
}

void MirrorLoop::ShowProgress() {
  if (dryRun_) return;
  const auto now = Clock::now();
  // The loop can turn much faster than this while the run is busy; at most about ten updates a
  // second get through.
  if (now - shown_ < kShowEvery) return;
  shown_ = now;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  report_.Progress(SnapshotOf(
      run_.Progress(), [this](int item) { return run_.SourceOf(item); }, elapsed));
}

}  // namespace sonvia::cli
