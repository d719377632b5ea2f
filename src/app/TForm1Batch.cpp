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
#include "FileIdentity.h"
#include "OutputFormats.h"
#include "OutputNaming.h"
#include "OutputTree.h"
#include "Platform.h"
#include "SourceDeletion.h"
#include "TForm1.h"
#include "TForm2.h"

using sonvia::platform;
namespace cv = sonvia::convert;

namespace {
constexpr int kFailuresNamed = 10;
}  // namespace

void TForm1::SetBatchControlsEnabled(bool enabled) {
  GroupBox1->setEnabled(enabled);
  GroupBox2->setEnabled(enabled);
  BitBtn1->setEnabled(enabled);
}

bool TForm1::PrepareOutputFolder() {
  const QString dir = OutDir->text();
  if (dir == QLatin1String(sonvia::kSourceFolderToken) || (!dir.isEmpty() && QDir(dir).exists())) {
    return true;
  }
  return !dir.isEmpty() && QDir().mkdir(dir);
}

void TForm1::BitBtn1Click() {
  if (FileList->count() == 0 || batchRunning_) return;
  batchRunning_ = true;
  RunBatch();
  batchRunning_ = false;
  if (closeAfterBatch_) close();
}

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
  batch_ = std::make_unique<BatchState>([this] { WakeFromAnyThread(); });
  BatchState& b = *batch_;
  const int n = FileList->count();
  ProgressBar2->setMaximum(100 * n);
  b.format = cv::FormatAtIndex(cbFormat->currentIndex());
  if (b.format == nullptr) b.format = &cv::OutputFormats().front();
  b.jobs = ParallelJobs();
  for (int i = 0; i < n; ++i) {
    b.sources << FileList->item(i)->text();
    b.roots << EntryRoot(i);
    b.registry->AddSource(b.sources.back().toStdString());
  }
  shownProgress_ = {};
  ticker_.start();
  PumpBatch();
  ticker_.stop();
  const QString fatal = b.fatalError;
  const bool cancelled = b.stopping;
  if (!fatal.isEmpty()) {
    // The batch stops at this entry; list, marks and title stay as they are.
    batch_.reset();
    SetBatchControlsEnabled(true);
    setWindowTitle(QString::fromUtf8(kMainWindowCaption));
    platform().ShowMessage(fatal, platform().ApplicationTitle(), sonvia::MessageIcon::Error);
    return;
  }
  if (cancelled) FinishCancel();
  EndBatch();
  batch_.reset();
}

// Runs the batch's loop on the window's thread until every started conversion has ended and
// no further one may start. The window handles its events meanwhile.
void TForm1::PumpBatch() {
  BatchState& b = *batch_;
  StartEntries();
  while (b.runner.Count() > 0 ||
         (!b.stopping && b.fatalError.isEmpty() && b.next < b.sources.size())) {
    platform().WaitForEvents();
    if (CancelRequested && !b.stopping) {
      b.stopping = true;
      b.runner.StopAll();
    }
    ShowProgress(false);
    TakeEndedEntries();
    StartEntries();
  }
}

void TForm1::StartEntries() {
  BatchState& b = *batch_;
  while (!b.stopping && b.fatalError.isEmpty() && b.next < b.sources.size() &&
         static_cast<int>(b.runner.Count()) < b.jobs) {
    const int index = b.next++;
    cv::ConversionResult refused;
    if (!StartEntry(index, &refused.reason)) EndEntry(index, refused);
    if (CancelRequested && !b.stopping) {
      b.stopping = true;
      b.runner.StopAll();
    }
  }
}

bool TForm1::StartEntry(int index, std::string* refusal) {
  BatchState& b = *batch_;
  CurrentIndex = index;
  const QString folder = OutputFolderFor(index);
  const QString output = OutputPathFor(index, folder);  // may show the warning box
  CurrentOutputFile = output;
  const std::string base =
      sonvia::OutputFolder(OutDir->text().toStdString(), b.sources[index].toStdString());
  // Whatever the mask, the tags and the tree say, nothing is written outside the output folder.
  if (!sonvia::LiesInside(base, output.toStdString())) {
    *refusal = "Der Name der Ausgabedatei führt aus dem Ausgabeordner hinaus.";
    return false;
  }
  // The source's folders below the one it was added from, made as needed inside the output
  // folder (never by a tag: only the tree's own folders are made).
  if (folder.toStdString() != base) {
    if (auto error = cv::MakeFoldersInside(base, folder.toStdString())) {
      *refusal = *error;
      return false;
    }
  }
  // Never over a source of this batch; " (2)"... when an earlier entry has the name.
  const auto reserved = b.registry->Reserve(output.toStdString());
  if (!reserved) {
    *refusal = "Die Ausgabedatei wäre eine der Quelldateien.";
    return false;
  }
  cv::Conversion conversion =
      MakeConversion(b.format->id, b.sources[index], QString::fromStdString(*reserved));
  conversion.registry = b.registry;
  conversion.decoderThreads =
      cv::DecoderThreadsFor(std::min(b.jobs, static_cast<int>(b.sources.size())));
  std::function<void(std::uint64_t)> hook;
  if (afterBlockForTests) {
    hook = [this, index](std::uint64_t position) { afterBlockForTests(index, position); };
  }
  b.outputs[index] = QString::fromStdString(*reserved);
  b.runner.Start(index, std::move(conversion), std::move(hook));
  return true;
}

QString TForm1::OutputFolderFor(int i) const {
  const std::string outDir = OutDir->text().toStdString();
  const std::string source = batch_->sources[i].toStdString();
  const std::string folder = sonvia::OutputFolder(outDir, source);
  // Beside each source the tree is kept anyway.
  if (!form2_->cbKeepFolderTree->isChecked() || outDir == sonvia::kSourceFolderToken) {
    return QString::fromStdString(folder);
  }
  return QString::fromStdString(
      cv::TreeOutputFolder(folder, batch_->roots[i].toStdString(), source));
}

QString TForm1::OutputPathFor(int i, const QString& folder) {
  const std::string source = batch_->sources[i].toStdString();
  const sonvia::NamingRules rules{form2_->rbNamingMask->isChecked(),
                                  form2_->NamingMask->text().toStdString(),
                                  form2_->cbWarnIfLessInfo->isChecked()};
  const std::string ext = cv::ExtensionOf(*batch_->format, CurrentEncoderSettings());
  const sonvia::OutputName name =
      sonvia::NameOutput(rules, folder.toStdString(), source, TagTexts(i + 1), ext);
  if (name.fellBack) {
    platform().RestoreIfMinimised();
    platform().ShowMessage(QString::fromStdString(sonvia::FewTagsNote(i + 1, "\r")),
                           QStringLiteral("Information"), sonvia::MessageIcon::Information);
  }
  return QString::fromStdString(name.path);
}

void TForm1::TakeEndedEntries() {
  for (const auto& finished : batch_->runner.TakeFinished())
    EndEntry(finished.id, finished.result);
}

void TForm1::EndEntry(int index, const cv::ConversionResult& result) {
  BatchState& b = *batch_;
  ++b.ended;
  const QString output = b.outputs[index];
  b.outputs.erase(index);
  if (result.outputNotCreated && b.format->uncreatableStopsBatch) {
    // The WAV writer's output cannot be created: the batch stops, this entry stays unmarked.
    if (b.fatalError.isEmpty()) b.fatalError = QString::fromStdString(result.reason);
    return;
  }
  const bool ok = result.outcome != cv::Outcome::Failed;
  QListWidgetItem* item = FileList->item(index);
  item->setText((ok ? QStringLiteral(" [DONE] ") : QStringLiteral(" [ERROR] ")) + b.sources[index]);
  if (!ok) b.reasons[index] = QString::fromStdString(result.reason);
  Label3->setText(ok ? QStringLiteral("Datei erfolgreich konvertiert.")
                     : QStringLiteral("Es ist ein Fehler aufgetreten!"));
  shownProgress_ = {};  // the status line shows a result now: progress is written anew
  if (!ok) b.failed.push_back(index);
  if (result.outcome == cv::Outcome::Cancelled) {
    b.incomplete.push_back({QFileInfo(output).fileName(), result.incompleteRemoved});
  }
  if (result.converted() && !b.stopping && !CancelRequested &&
      form2_->cbDeleteAfterConverting->isChecked()) {
    DeleteSource(index, result);
  }
  // The bars: the WAV writer leaves its last values, the encoders go back to 0.
  if (b.format->wavFile && result.converted()) {
    SetBars(100, std::min(ProgressBar2->maximum(), b.ended * 100));
  } else {
    SetBars(0, 0);
  }
}

void TForm1::DeleteSource(int index, const cv::ConversionResult& result) {
  // Only the very file that was converted, never a folder; a failure is ignored.
  static_cast<void>(cv::DeleteConvertedSource(batch_->sources[index].toStdString(), result.source,
                                              *batch_->registry));
}

void TForm1::FinishCancel() {
  BatchState& b = *batch_;
  Label3->setText(QStringLiteral("Abbgebrochen"));
  if (!b.incomplete.empty()) {
    bool allRemoved = true;
    QString names;
    for (const auto& file : b.incomplete) {
      names += QStringLiteral("\"%1\"\r").arg(file.name);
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
  const QString failures = FailureSummary();
  if (failures.isEmpty()) {
    FileList->clear();
    ResetTagGrid();
  } else {
    KeepFailedEntries();
  }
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
  if (b.failed.empty()) return {};
  const int failed = static_cast<int>(b.failed.size());
  QString text =
      QStringLiteral("Vorgang beendet. %1 von %2 Dateien konnten nicht konvertiert werden:")
          .arg(failed)
          .arg(b.sources.size());
  for (int k = 0; k < failed && k < kFailuresNamed; ++k) {
    const int index = b.failed[k];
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

// The failed entries stay, unmarked and with their tag rows, so they can be converted again;
// all others leave the list.
void TForm1::KeepFailedEntries() {
  const BatchState& b = *batch_;
  std::vector<std::array<QString, 7>> rows;
  for (int index : b.failed) {
    std::array<QString, 7> row;
    for (int c = 0; c < 7; ++c)
      row[c] = Cell(c, index + 1);
    rows.push_back(row);
  }
  std::vector<int> order(b.failed.begin(), b.failed.end());
  std::vector<std::size_t> byIndex(order.size());
  for (std::size_t k = 0; k < byIndex.size(); ++k)
    byIndex[k] = k;
  std::sort(byIndex.begin(), byIndex.end(), [&](auto x, auto y) { return order[x] < order[y]; });
  FileList->clear();
  ResetTagGrid();
  TagGrid->setRowCount(static_cast<int>(rows.size()));
  int row = 1;
  for (std::size_t k : byIndex) {
    auto* item = new QListWidgetItem(b.sources[order[k]]);  // owned by the list once added
    item->setData(kRootRole, b.roots[order[k]]);
    FileList->addItem(item);
    for (int c = 0; c < 7; ++c)
      SetCell(c, row, rows[k][c]);
    ++row;
  }
}

void TForm1::ShutdownComputer() {
  platform().RequestShutdown();
}
