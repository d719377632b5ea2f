// The batch: naming, starting up to the chosen number of conversions at once, marks, deleting
// sources, cancel, the end of the batch.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <array>
#include <cstdio>

#include "BatchState.h"
#include "OutputFormats.h"
#include "OutputNaming.h"
#include "Platform.h"
#include "TForm1.h"
#include "TForm2.h"

using sonvia::platform;
namespace cv = sonvia::convert;

namespace {
// Names listed per summary before the rest is only counted, so a long batch with many failures
// still gives a readable message box. Both summaries use it.
constexpr int kFailuresNamed = 10;
}  // namespace

// BitBtn2 is left out on purpose, because it has to stay usable while the batch runs. Each way out
// of RunBatch has to come back here with true, or the window stays locked.
void TForm1::SetBatchControlsEnabled(bool enabled) {
  GroupBox1->setEnabled(enabled);
  GroupBox2->setEnabled(enabled);
  BitBtn1->setEnabled(enabled);
}

// The source-folder token passes unchecked, since it stands for no single folder. An empty field
// must be tested before QDir sees it, because QDir("") means the current directory and would count
// as existing. mkdir creates one level only: for "a/b/c" the folder "a/b" must already be there,
// else the result is false.
bool TForm1::PrepareOutputFolder() {
  const QString dir = OutDir->text();
  if (dir == QLatin1String(sonvia::kSourceFolderToken) || (!dir.isEmpty() && QDir(dir).exists())) {
    return true;
  }
  return !dir.isEmpty() && QDir().mkdir(dir);
}

void TForm1::BitBtn1Click() {
  // RunBatch handles window events while it waits, so this handler could be entered again before
  // the first call has returned. The flag turns that second entry away.
  if (FileList->count() == 0 || batchRunning_) return;
  batchRunning_ = true;
  RunBatch();
  // Cleared before close(), so whatever asks BatchRunning() while the window closes no longer sees
  // a running batch.
  batchRunning_ = false;
  if (closeAfterBatch_) close();
}

BatchState::BatchState(TForm1& w, cv::BatchOptions options)
    : window(w), jobs(options.jobs), wavFormat(cv::FormatInfo(options.format).wavFile) {
  // jobs and wavFormat were read from options in the initialiser list, because options is moved
  // away here. The batch gets this object as its listener, and the callbacks below pass each event
  // on to the window.
  batch = std::make_unique<cv::Batch>(std::move(options), *this);
}

void BatchState::FewTags(int entry) {
  window.BatchFewTags(entry);
}
void BatchState::Started(int entry, const std::string& output) {
  window.BatchStarted(entry, output);
}
void BatchState::Ended(int entry, const cv::EntryResult& result) {
  window.BatchEnded(entry, result);
}
void BatchState::AlbumEnded(const cv::AlbumResult& album) {
  window.BatchAlbumEnded(album);
}
// A run is driven either by batch or by mirror. Start, Poll and Cancel go to whichever is set.
void BatchState::Start() {
  if (batch) batch->Start();
  if (mirror) mirror->Start();
}
void BatchState::Poll() {
  if (batch) batch->Poll();
  if (mirror) mirror->Poll();
}
void BatchState::Cancel() {
  if (batch) batch->Cancel();
  if (mirror) mirror->Cancel();
}
// Unlike Start, Poll and Cancel, the queries from here to Summary need one of the two to be set:
// without a batch they dereference mirror.
bool BatchState::Done() const {
  return batch ? batch->Done() : mirror->Done();
}
bool BatchState::Busy() const {
  return batch ? batch->Busy() : mirror->Busy();
}
bool BatchState::Cancelling() const {
  return batch ? batch->Cancelling() : mirror->Cancelling();
}
cv::BatchProgress BatchState::Progress() const {
  return batch ? batch->Progress() : mirror->Progress();
}
const cv::BatchSummary& BatchState::Summary() const {
  // For a mirror only the items part is returned, so the end-of-batch code handles both kinds of
  // run alike. The reference points into this object and ends with it.
  return batch ? batch->Summary() : mirror->Summary().items;
}
void BatchState::Wake() {
  // Many wake-ups collapse into one posted call: the first caller finds false and posts, later
  // ones find true and return until PollBatch clears the flag. Without this, fast conversions
  // could fill the event queue.
  if (wakePosted.exchange(true)) return;
  // A posted call ends the window thread's wait for events, in a modal window's loop too.
  QMetaObject::invokeMethod(
      &window, [w = &window] { w->PollBatch(); }, Qt::QueuedConnection);
}

// Takes a snapshot of the controls, so the batch works on its own copy of the options.
// AttachDialogs must have run before, because form2_ is dereferenced unchecked.
cv::BatchOptions TForm1::BatchOptionsFromWindow() const {
  cv::BatchOptions o;
  const cv::OutputFormatInfo* format = cv::FormatAtIndex(cbFormat->currentIndex());
  // An index without a table entry, such as -1 for an empty selection, falls back to the first
  // format.
  o.format = format != nullptr ? format->id : cv::OutputFormats().front().id;
  o.encoder = CurrentEncoderSettings();
  o.naming = {form2_->rbNamingMask->isChecked(), form2_->NamingMask->text().toStdString(),
              form2_->cbWarnIfLessInfo->isChecked()};
  // The token is passed on as it is. Made absolute, it would turn into an ordinary path below the
  // current directory and no longer be recognised.
  const QString dir = OutDir->text();
  // Encoders are given absolute paths whatever the folder field holds.
  o.outDir = dir == QLatin1String(sonvia::kSourceFolderToken)
                 ? dir.toStdString()
                 : QFileInfo(dir).absoluteFilePath().toStdString();
  o.keepTree = form2_->cbKeepFolderTree->isChecked();
  o.deleteSource = form2_->cbDeleteAfterConverting->isChecked();
  o.carryOverTags = form2_->cbCarryOverTags->isChecked();
  o.replayGain = cv::ReplayGainModeOf(form2_->cbReplayGain->currentIndex());
  o.jobs = ParallelJobs();
  // Makes an output that cannot be created end the whole batch. RunBatch then finds
  // summary.stoppedAt set and shows stopReason.
  o.stopOnUncreatableOutput = true;
  if (afterBlockForTests) o.afterBlock = afterBlockForTests;
  // Runs last, so a test can override any option set above.
  if (adjustBatchForTests) adjustBatchForTests(o);
  return o;
}

// Runs the batch to its end on the window's thread. The loop below only waits for events; the
// progress itself is made in PollBatch, called directly once and then through Wake. The order of
// the exits matters: closing comes first, then a fatal stop, then cancel and the normal end.
void TForm1::RunBatch() {
  SetBatchControlsEnabled(false);
  CurrentIndex = 0;
  if (!PrepareOutputFolder()) {
    platform().ShowMessage(QStringLiteral("Pfad ist ungültig"), QStringLiteral("Fehler"),
                           sonvia::MessageIcon::Question);
    SetBatchControlsEnabled(true);
    return;
  }
  CancelRequested = false;
  const int n = FileList->count();
  // Each entry is worth 100 steps, so 5 files give a maximum of 500, and the bar stands at 250
  // when two are done and the third is half way.
  ProgressBar2->setMaximum(100 * n);
  batch_ = MakeBatchState();
  if (!batch_) {
    SetBatchControlsEnabled(true);
    return;
  }
  BatchState& b = *batch_;
  // A single file counts as one at a time even when 4 jobs are allowed, so it gets the bar
  // behaviour meant for single conversions.
  b.severalAtOnce = b.jobs > 1 && n > 1;
  b.Start();
  // Back to -1 for both numbers, so the first progress of this batch is written even if it equals
  // the last one shown.
  shownProgress_ = {};
  ticker_.start();
  PollBatch();
  while (!b.Done())
    platform().WaitForEvents();
  ticker_.stop();
  const cv::BatchSummary& summary = b.Summary();
  if (closeAfterBatch_) {
    // The window is closing: the batch ends without a word.
    batch_.reset();
    SetBatchControlsEnabled(true);
    return;
  }
  if (summary.stoppedAt) {
    // The batch stops at this entry; list, marks and title stay as they are.
    const QString fatal = QString::fromStdString(summary.stopReason);
    // The reason had to be copied first: summary is a reference into batch_ and dangles from here
    // on.
    batch_.reset();
    SetBatchControlsEnabled(true);
    setWindowTitle(QString::fromUtf8(kMainWindowCaption));
    platform().ShowMessage(fatal, platform().ApplicationTitle(), sonvia::MessageIcon::Error);
    return;
  }
  if (summary.cancelledBatch) FinishCancel();
  EndBatch();
  // Comes last because FinishCancel and EndBatch still read sources, reasons and the summary from
  // batch_.
  ReleaseBatch();
}

// A batch of many entries takes a while to free: that happens beside the window.
void TForm1::ReleaseBatch() {
  // Moving batch_ out leaves it null at once, so a call still queued by Wake returns at the top of
  // PollBatch. Assigning to releaser_ joins an earlier thread, so a previous batch that is still
  // being freed is waited for here.
  releaser_ = std::jthread([batch = std::move(batch_)]() mutable { batch.reset(); });
}

void TForm1::PollBatch() {
  if (!batch_) return;
  BatchState& b = *batch_;
  // Must be cleared before Poll. A conversion that reports while Poll runs then posts a fresh
  // call; cleared afterwards, that report could be lost and the loop might wait on.
  b.wakePosted = false;
  // CancelRequested stays set until FinishCancel, so Cancelling() keeps the cancel from being
  // passed on again at each poll.
  if (CancelRequested && !b.Cancelling()) b.Cancel();
  b.Poll();
  if (!batch_) return;
  ShowProgress(false);
  // More to start at once: go on after the window has handled its events.
  if (b.Busy()) b.Wake();
}

void TForm1::BatchFewTags(int index) {
  platform().RestoreIfMinimised();
  // Entries count from 0 but the note counts from 1: index 0 is reported as 1.
  platform().ShowMessage(QString::fromStdString(sonvia::FewTagsNote(index + 1, "\r")),
                         QStringLiteral("Information"), sonvia::MessageIcon::Information);
}

// With several conversions at once these two fields describe the entry started last, not all that
// are running.
void TForm1::BatchStarted(int index, const std::string& output) {
  CurrentIndex = index;
  CurrentOutputFile = QString::fromStdString(output);
}

void TForm1::BatchEnded(int index, const cv::EntryResult& result) {
  BatchState& b = *batch_;
  if (result.stopsBatch) return;  // the batch stops here; this entry stays unmarked
  const bool ok = result.outcome != cv::EntryOutcome::Failed;
  // Skipped: its output is up to date ("Nur neue und geänderte Dateien konvertieren").
  const bool upToDate = result.outcome == cv::EntryOutcome::Skipped;
  QListWidgetItem* item = FileList->item(index);
  // The text is built from the stored source path, not from the item, so a mark never ends up
  // inside a path used later.
  item->setText((upToDate ? QStringLiteral(" [AKTUELL] ")
                 : ok     ? QStringLiteral(" [DONE] ")
                          : QStringLiteral(" [ERROR] ")) +
                b.sources[index]);
  if (!ok) b.reasons[index] = QString::fromStdString(result.reason);
  if (!upToDate) {
    Label3->setText(ok ? QStringLiteral("Datei erfolgreich konvertiert.")
                       : QStringLiteral("Es ist ein Fehler aufgetreten!"));
  }
  shownProgress_ = {};          // the status line shows a result now: progress is written anew
  if (b.severalAtOnce) return;  // the bars only move on
  // One at a time, as designed: the WAV writer leaves its last values, the encoders go back to 0.
  const int ended = b.Progress().ended;
  if (b.wavFormat && result.outcome == cv::EntryOutcome::Converted) {
    SetBars(100, std::min(ProgressBar2->maximum(), ended * 100));
  } else {
    SetBars(0, 0);
  }
}

// Collects only the failures. They are kept apart from failed entries, because the conversion
// itself may have succeeded, and AlbumFailureSummary reports them at the end.
void TForm1::BatchAlbumEnded(const cv::AlbumResult& album) {
  for (const cv::AlbumResult::Output& o : album.outputs) {
    if (o.written) continue;
    batch_->albumFailures.emplace_back(QFileInfo(QString::fromStdString(o.output)).fileName(),
                                       QString::fromStdString(o.reason));
  }
}

void TForm1::FinishCancel() {
  const cv::BatchSummary& summary = batch_->Summary();
  Label3->setText(QStringLiteral("Abbgebrochen"));
  if (!summary.incomplete.empty()) {
    bool allRemoved = true;
    QString names;
    for (const auto& file : summary.incomplete) {
      names +=
          QStringLiteral("\"%1\"\r").arg(QFileInfo(QString::fromStdString(file.output)).fileName());
      // One file that could not be removed is enough to change the wording and the icon for the
      // whole list, since there is a single message for all of them.
      allRemoved = allRemoved && file.removed;
    }
    const QString text = QStringLiteral("Aktion wurde Abbgebrochen. Unvollständige Datei \r") +
                         names +
                         (allRemoved ? QStringLiteral("wurde gelöscht.")
                                     : QStringLiteral(" konnte nicht gelöscht."));
    platform().ShowMessage(
        text, QStringLiteral("Abbruch"),
        allRemoved ? sonvia::MessageIcon::Information : sonvia::MessageIcon::Warning);
  }
  platform().SetApplicationTitle(QStringLiteral("Sonvia"));
  CancelRequested = false;
  SetBatchControlsEnabled(true);
}

void TForm1::EndBatch() {
  SetBatchControlsEnabled(true);
  platform().SetApplicationTitle(QStringLiteral("Sonvia"));
  setWindowTitle(QString::fromUtf8(kMainWindowCaption));
  // Only failed entries decide whether the list is emptied. Album failures are reported below, but
  // their entries still leave the list.
  const QString entryFailures = FailureSummary();
  if (entryFailures.isEmpty()) {
    FileList->clear();
    ResetTagGrid();
  } else {
    KeepFailedEntries();
  }
  QString failures = entryFailures;
  if (const QString album = AlbumFailureSummary(); !album.isEmpty()) {
    failures = (failures.isEmpty() ? QStringLiteral("Vorgang beendet.") : failures) +
               QLatin1Char('\r') + album;
  }
  // No message box here, since it would hold up the shutdown until someone clicked. The flag makes
  // BitBtn1Click close the window once RunBatch has returned.
  if (cbShutdownWhenDone->isChecked()) {
    closeAfterBatch_ = true;
    ShutdownComputer();
    return;
  }
  platform().RestoreIfMinimised();
  if (failures.isEmpty()) {
    platform().ShowMessage(QStringLiteral("Vorgang erfolgreich beendet."), QStringLiteral("Fertig"),
                           sonvia::MessageIcon::Information);
  } else {
    platform().ShowMessage(failures, QStringLiteral("Fertig"), sonvia::MessageIcon::Warning);
  }
}

QString TForm1::FailureSummary() const {
  const BatchState& b = *batch_;
  const cv::BatchSummary& summary = b.Summary();
  if (summary.failedEntries.empty()) return {};
  const int failed = static_cast<int>(summary.failedEntries.size());
  QString text =
      QStringLiteral("Vorgang beendet. %1 von %2 Dateien konnten nicht konvertiert werden:")
          .arg(failed)
          .arg(summary.total);
  // With 12 failures the first 10 are named and the line below adds "… und 2 weitere". A reason is
  // added in brackets only where one was recorded and is not empty.
  for (int k = 0; k < failed && k < kFailuresNamed; ++k) {
    const int index = summary.failedEntries[k];
    text += QLatin1Char('\r') + QFileInfo(b.sources[index]).fileName();
    const auto reason = b.reasons.find(index);
    if (reason != b.reasons.end() && !reason->second.isEmpty())
      text += QStringLiteral(" (%1)").arg(reason->second);
  }
  if (failed > kFailuresNamed) {
    text += QStringLiteral("\r… und %1 weitere").arg(failed - kFailuresNamed);
  }
  return text;
}

// The outputs an album's values (ReplayGain) could not be written into; they stay as they were.
QString TForm1::AlbumFailureSummary() const {
  const auto& failed = batch_->albumFailures;
  if (failed.empty()) return {};
  QString text = QStringLiteral(
      "Die Album-Werte (ReplayGain) konnten nicht in jede Datei geschrieben werden:");
  for (std::size_t k = 0; k < failed.size() && k < kFailuresNamed; ++k)
    text += QStringLiteral("\r%1 (%2)").arg(failed[k].first, failed[k].second);
  if (failed.size() > kFailuresNamed) {
    text += QStringLiteral("\r… und %1 weitere").arg(failed.size() - kFailuresNamed);
  }
  return text;
}

// The failed entries stay, unmarked and with their tag rows, so they can be converted again;
// all others leave the list.
void TForm1::KeepFailedEntries() {
  const BatchState& b = *batch_;
  const std::vector<int>& failed = b.Summary().failedEntries;  // in list order
  // The cells are copied out before the table is reset, because the new rows are written into the
  // same table. With entries 1 and 4 failed, rows 2 and 5 are read and come back as rows 1 and 2.
  std::vector<std::array<QString, 7>> rows;
  for (int index : failed) {
    std::array<QString, 7> row;
    for (int c = 0; c < 7; ++c)
      row[c] = Cell(c, index + 1);
    rows.push_back(row);
  }
  FileList->clear();
  ResetTagGrid();
  TagGrid->setRowCount(static_cast<int>(rows.size()));
  for (std::size_t k = 0; k < failed.size(); ++k) {
    auto* item = new QListWidgetItem(b.sources[failed[k]]);  // owned by the list once added
    // The folder the entry was added from has to be carried over as well, or EntryRoot would have
    // nothing to return for it in the next batch.
    item->setData(kRootRole, b.roots[failed[k]]);
    FileList->addItem(item);
    for (int c = 0; c < 7; ++c)
      SetCell(c, static_cast<int>(k) + 1, rows[k][c]);
  }
}

void TForm1::ShutdownComputer() {
  platform().RequestShutdown();
}
