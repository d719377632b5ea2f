// "Nur neue und geänderte Dateien konvertieren": a batch into a folder that has a mirror
// record is that mirror's run over the list's entries (up to date: skipped, tags alone changed:
// retagged, the rest converted, the record kept); into any other folder, outputs that exist
// and are newer than their sources are skipped.
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>

#include "BatchState.h"
#include "MirrorShard.h"
#include "Platform.h"
#include "TForm1.h"
#include "TForm2.h"

using sonvia::platform;
namespace cv = sonvia::convert;

namespace {

// True when folder holds a mirror's record file (of the whole library or of a share).
bool HasMirrorRecord(const std::string& folder) {
  if (folder == sonvia::kSourceFolderToken) return false;
  const QStringList names =
      QDir(QString::fromStdString(folder))
          .entryList({QStringLiteral(".sonvia-mirror*.sqlite")}, QDir::Files | QDir::Hidden);
  for (const QString& name : names) {
    if (cv::ShardOfRecordName(name.toStdString())) return true;
  }
  return false;
}

// The deepest folder that holds every one of folders (absolute): the library of the list.
QString CommonFolder(const QStringList& folders) {
  QStringList common;
  bool first = true;
  for (const QString& folder : folders) {
    const QStringList parts = QDir::cleanPath(folder).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (first) {
      common = parts;
      first = false;
      continue;
    }
    qsizetype same = 0;
    while (same < common.size() && same < parts.size() && common[same] == parts[same])
      ++same;
    common = common.mid(0, same);
  }
  return QLatin1Char('/') + common.join(QLatin1Char('/'));
}

constexpr int kEntriesPerTurn = 5000;

}  // namespace

std::unique_ptr<BatchState> TForm1::MakeBatchState() {
  const int n = FileList->count();
  QStringList sources, roots;
  for (int i = 0; i < n; ++i) {
    sources << FileList->item(i)->text();
    roots << EntryRoot(i);
  }
  cv::BatchOptions options = BatchOptionsFromWindow();
  std::unique_ptr<BatchState> state;
  const bool changedOnly = form2_->cbOnlyNewAndChanged->isChecked();
  if (changedOnly && HasMirrorRecord(options.outDir)) {
    cv::MirrorRunOptions mirror;
    mirror.library = CommonFolder(roots).toStdString();
    std::vector<cv::MirrorSource> given;
    for (int i = 0; i < n; ++i) {
      given.push_back({QFileInfo(sources[i]).absoluteFilePath().toStdString(),
                       roots[i].toStdString(), TagTexts(i + 1)});
    }
    mirror.sources = std::move(given);
    mirror.batch = std::move(options);
    state = std::make_unique<BatchState>(*this, std::move(mirror));
    if (!state->mirror->Prepare()) {
      platform().ShowMessage(QString::fromStdString(state->mirror->error()),
                             QStringLiteral("Fehler"), sonvia::MessageIcon::Error);
      return nullptr;
    }
  } else {
    options.skipNewer = changedOnly;
    state = std::make_unique<BatchState>(*this, std::move(options));
    for (int i = 0; i < n; ++i) {
      state->batch->Add({sources[i].toStdString(), roots[i].toStdString(), TagTexts(i + 1)});
      // A list of a hundred thousand entries is handed over in pieces, the window answering.
      if ((i + 1) % kEntriesPerTurn == 0) platform().ProcessEvents();
    }
  }
  state->sources = sources;
  state->roots = roots;
  return state;
}

BatchState::BatchState(TForm1& w, cv::MirrorRunOptions options)
    : window(w), jobs(options.batch.jobs), wavFormat(cv::FormatInfo(options.batch.format).wavFile) {
  mirror = std::make_unique<cv::MirrorRun>(std::move(options), *this);
}

void BatchState::Ended(int entry, const cv::MirrorItemResult& result) {
  window.BatchEnded(entry, result.entry);
}
