// Adding files to the list: tags are read on worker threads, entries and rows are appended
// together on the window's thread, and the window handles its events in between.
#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "Platform.h"
#include "TForm1.h"
#include "TagReadJob.h"

using sonvia::platform;

namespace {

// How long the window waits for the next file's tags before it handles its events again, and
// how many entries it appends at most in one go.
constexpr std::chrono::milliseconds kEventsEvery{20};
constexpr int kEntriesPerTurn = 500;

class BusyPointer {
 public:
  BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyPointer() { QApplication::restoreOverrideCursor(); }
  BusyPointer(const BusyPointer&) = delete;
  BusyPointer& operator=(const BusyPointer&) = delete;
};

// Gives the focus back to the control that had it, once it is enabled again.
class FocusKeeper {
 public:
  explicit FocusKeeper(QWidget* focused) : focused_(focused) {}
  ~FocusKeeper() {
    if (focused_ && focused_->isEnabled()) focused_->setFocus(Qt::OtherFocusReason);
  }
  FocusKeeper(const FocusKeeper&) = delete;
  FocusKeeper& operator=(const FocusKeeper&) = delete;

 private:
  QPointer<QWidget> focused_;
};

// Disables a control for a while and gives it back its state.
class Disabled {
 public:
  explicit Disabled(QWidget* widget) : widget_(widget), wasEnabled_(widget->isEnabled()) {
    widget_->setEnabled(false);
  }
  ~Disabled() { widget_->setEnabled(wasEnabled_); }
  Disabled(const Disabled&) = delete;
  Disabled& operator=(const Disabled&) = delete;

 private:
  QWidget* widget_;
  bool wasEnabled_;
};

std::vector<std::string> Utf8Paths(const QStringList& paths) {
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(paths.size()));
  for (const QString& path : paths)
    out.push_back(path.toStdString());
  return out;
}

// Appends entries from..to-1 of paths and their rows together, so that entry i keeps row i + 1.
void AppendEntries(TForm1& form, const QStringList& paths, const QStringList& roots,
                   sonvia::TagReadJob& tags, int from, int to) {
  if (form.FileList->count() == 0) form.TagGrid->setRowCount(0);  // the empty row goes
  const int firstRow = form.FileList->count() + 1;
  for (int i = from; i < to; ++i) {
    auto* item = new QListWidgetItem(paths[i]);  // owned by the list once added
    item->setData(TForm1::kRootRole, i < roots.size() ? roots[i] : QString());
    form.FileList->addItem(item);
  }
  form.TagGrid->setRowCount(form.FileList->count());
  for (int i = from; i < to; ++i) {
    const int row = firstRow + (i - from);
    form.SetCell(0, row, QFileInfo(paths[i]).fileName());
    if (const auto cells = tags.TakeResult(static_cast<std::size_t>(i))) {
      for (int c = 1; c <= 6; ++c)
        form.SetCell(c, row, QString::fromStdString((*cells)[c - 1]));
    }
  }
}

}  // namespace

void TForm1::AddFiles(const QStringList& paths, const QStringList& roots) {
  const BusyPointer busy;
  CancelRequested = false;
  // Nothing may change the list or start a batch meanwhile; Abbrechen stops the adding.
  const FocusKeeper focus(focusWidget());  // declared first: acts after the controls are back
  const Disabled list(GroupBox1), convert(BitBtn1);
  const QString status = Label3->text();
  addingFiles_ = true;
  sonvia::TagReadJob tags(Utf8Paths(paths));
  const int total = static_cast<int>(paths.size());
  for (int added = 0; added < total && !CancelRequested;) {
    const int ready = static_cast<int>(std::min<std::size_t>(
        tags.WaitForResults(static_cast<std::size_t>(added), kEventsEvery), kEntriesPerTurn));
    if (ready > 0) AppendEntries(*this, paths, roots, tags, added, added + ready);
    added += ready;
    Label3->setText(QStringLiteral("Dateien werden hinzugefügt: %1 von %2").arg(added).arg(total));
    platform().ProcessEvents();
  }
  addingFiles_ = false;
  CancelRequested = false;
  Label3->setText(status);
  if (FileList->count() > 0) FileList->setCurrentRow(0);
  if (std::exchange(closeAfterAdding_, false)) close();
}
