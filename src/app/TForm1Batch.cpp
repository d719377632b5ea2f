// The batch: naming, dispatch by format, marks, cancel, end of the batch.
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

#include "ConversionError.h"
#include "Platform.h"
#include "TForm1.h"
#include "TForm2.h"

using sonvia::platform;

namespace {
// The path as it resolves on disk: symbolic links and "." or ".." followed where they exist.
std::string Resolved(const QString& path) {
  QFileInfo info(path);
  QString canonical = info.canonicalFilePath();
  if (!canonical.isEmpty()) return canonical.toStdString();
  QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
  if (folder.isEmpty()) folder = info.absolutePath();
  return (folder + QLatin1Char('/') + info.fileName()).toStdString();
}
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
  try {
    RunBatch();
  } catch (const sonvia::ConversionError& error) {
    // The batch stops at this entry; list, marks and title stay as they are.
    batchRunning_ = false;
    SetBatchControlsEnabled(true);
    platform().ShowMessage(QString::fromStdString(error.what()), platform().ApplicationTitle(),
                           sonvia::MessageIcon::Error);
  }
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
  const int n = FileList->count();
  ProgressBar2->setMaximum(100 * n);
  batchSources_.clear();
  batchWritten_.clear();
  for (int i = 0; i < n; ++i)
    batchSources_.insert(Resolved(FileList->item(i)->text()));
  for (int i = 0; i < n; ++i) {
    const QString source = FileList->item(i)->text();
    const QString output = OutputPathFor(i);
    const bool ok = ConvertEntry(cbFormat->currentIndex(), source, output);
    FileList->item(i)->setText((ok ? QStringLiteral(" [DONE] ") : QStringLiteral(" [ERROR] ")) +
                               source);
    Label3->setText(ok ? QStringLiteral("Datei erfolgreich konvertiert.")
                       : QStringLiteral("Es ist ein Fehler aufgetreten!"));
    if (ok && !CancelRequested) batchWritten_.insert(Resolved(CurrentOutputFile));
    if (ok && !CancelRequested && form2_->cbDeleteAfterConverting->isChecked()) {
      QFile::remove(source);
    }
    ++CurrentIndex;
    if (CancelRequested) {
      FinishCancel();
      break;
    }
  }
  EndBatch();
}

QString TForm1::OutputPathFor(int i) {
  const std::string source = FileList->item(i)->text().toStdString();
  const sonvia::TagRow tags = TagTexts(i + 1);
  const bool byMask = form2_->rbNamingMask->isChecked();
  bool warned = false;
  if ((tags[0].empty() || tags[1].empty()) && byMask && form2_->cbWarnIfLessInfo->isChecked()) {
    platform().RestoreIfMinimised();
    platform().ShowMessage(
        QStringLiteral("Titel Nr %1 hat anscheinend wenige oder keine Tag-Angabe.\r"
                       "Die Datei wird nach der Quelldatei benannt...")
            .arg(i + 1),
        QStringLiteral("Information"), sonvia::MessageIcon::Information);
    warned = true;
  }
  const std::string name =
      !byMask || warned ? sonvia::BaseNameOf(source)
                        : sonvia::ApplyNamingMask(form2_->NamingMask->text().toStdString(), tags);
  const std::string base = sonvia::OutputFolder(OutDir->text().toStdString(), source) + name;
  const std::string ext =
      sonvia::OutputExtension(cbFormat->currentIndex(), form2_->cbAACOutFormat->currentIndex());
  return QString::fromStdString(base + ext);
}

bool TForm1::ConvertEntry(int formatIndex, const QString& source, const QString& output) {
  // Never write over a source of this batch, nor over an output this batch already wrote.
  std::set<std::string> taken = batchWritten_;
  taken.insert(batchSources_.begin(), batchSources_.end());
  const std::string resolved = Resolved(output);
  if (batchSources_.contains(resolved)) {
    // What a routine does at its start, without the output: nothing is written.
    CancelRequested = false;
    CurrentOutputFile.clear();
    return false;
  }
  const std::string free = sonvia::FirstFreePath(resolved, taken);
  const QString target = free == resolved ? output : QString::fromStdString(free);
  switch (formatIndex) {
    case 0:
    case 5:
      return ConvertToMp3(source, target);
    case 1:
      return ConvertToWav(source, target);
    case 2:
      return ConvertToWma(source, target);
    case 3:
      return ConvertToOgg(source, target);
    case 4:
      return ConvertToAac(source, target);
    default:
      return false;
  }
}

void TForm1::FinishCancel() {
  Label3->setText(QStringLiteral("Abbgebrochen"));
  const bool deleted =
      !batchSources_.contains(Resolved(CurrentOutputFile)) && QFile::remove(CurrentOutputFile);
  const QString text = QStringLiteral("Aktion wurde Abbgebrochen. Unvollständige Datei \r\"%1\"\r")
                           .arg(QFileInfo(CurrentOutputFile).fileName());
  if (deleted) {
    platform().ShowMessage(text + QStringLiteral("wurde gelöscht."), QStringLiteral("Abbruch"),
                           sonvia::MessageIcon::Information);
  } else {
    platform().ShowMessage(text + QStringLiteral(" konnte nicht gelöscht."),
                           QStringLiteral("Abbruch"), sonvia::MessageIcon::Warning);
  }
  platform().SetApplicationTitle(QStringLiteral("Sonvia"));
  CancelRequested = false;
  SetBatchControlsEnabled(true);
}

void TForm1::EndBatch() {
  SetBatchControlsEnabled(true);
  FileList->clear();
  platform().SetApplicationTitle(QStringLiteral("Sonvia"));
  ResetTagGrid();
  if (cbShutdownWhenDone->isChecked()) {
    closeAfterBatch_ = true;
    ShutdownComputer();
    return;
  }
  platform().RestoreIfMinimised();
  platform().ShowMessage(QStringLiteral("Vorgang erfolgreich beendet."), QStringLiteral("Fertig"),
                         sonvia::MessageIcon::Information);
}

void TForm1::ShutdownComputer() {
  platform().RequestShutdown();
}
