// File list and tag table of the main window.
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <algorithm>

#include "Platform.h"
#include "SourceWalk.h"
#include "TForm1.h"

using sonvia::platform;

namespace {
// One line of the file dialog's type choice. text holds umlauts and is read as UTF-8; patterns
// holds globs separated by spaces.
struct FileType {
  const char* text;
  const char* patterns;
};
// The last entry repeats the patterns of all the others, so a new format has to be added in both
// places.
constexpr FileType kFileTypes[] = {
    {"MP3-Datei(en)", "*.mp3"},
    {"WAVE-Datei(en)", "*.wav"},
    {"Windows Media Audio-Datei(en)", "*.wma"},
    {"OGG-Vorbis-Datei(en)", "*.ogg *.oga"},
    {"AAC/MPEG Audio Layer 4-Datei(en)", "*.aac *.mp4 *.m4a *.m4b"},
    {"MPEG Audio Layer 1/2-Datei(en)", "*.mp1 *.mp2"},
    {"AIFF-Datei(en)", "*.aiff *.aif"},
    {"FLAC-Datei(en)", "*.flac"},
    {"Musepack-Datei(en)", "*.mpc"},
    {"Monkey's Audio-Datei(en)", "*.ape"},
    {"Opus-Datei(en)", "*.opus"},
    {"Alle unterstützten Formate",
     "*.mp3 *.wav *.wma *.ogg *.aac *.mp4 *.mp1 *.mp2 *.aiff *.flac *.ape *.mpc *.m4a *.m4b *.aif "
     "*.oga *.opus"},
};
// Zero-based index of "Alle unterstützten Formate" in kFileTypes. An entry inserted above it
// shifts it, and this number has to follow.
constexpr int kAllSupported = 11;

// Keeps the table's order, because kAllSupported indexes the result too. One string reads
// "OGG-Vorbis-Datei(en) (*.ogg *.oga)".
QStringList FileFilters() {
  QStringList filters;
  for (const FileType& t : kFileTypes) {
    filters << QStringLiteral("%1 (%2)").arg(QString::fromUtf8(t.text),
                                             QString::fromLatin1(t.patterns));
  }
  return filters;
}

// The row of the selected entry, or -1. The current row alone is no selection: a click below
// the entries or a Ctrl+click deselects and leaves it.
int SelectedRow(const QListWidget& list) {
  const QList<QListWidgetItem*> selected = list.selectedItems();
  return selected.isEmpty() ? -1 : list.row(selected.first());
}

// A cell for the file name column: it cannot be edited, and the button colour sets it apart from
// the tag cells.
QTableWidgetItem* FixedItem(const QString& text) {
  auto* item = new QTableWidgetItem(text);  // owned by the table
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  item->setBackground(QApplication::palette().brush(QPalette::Button));
  return item;
}
}  // namespace

// Row 0 is the header and row r is table row r - 1, so list entry i is read as row i + 1. column
// counts the columns as they are shown; logicalIndex turns that into the table's own column, which
// differs once a column has been moved. A column that does not exist or a cell without an item
// gives an empty string.
QString TForm1::Cell(int column, int row) const {
  int logical = TagGrid->horizontalHeader()->logicalIndex(column);
  if (logical < 0) return {};
  if (row == 0) {
    const QTableWidgetItem* header = TagGrid->horizontalHeaderItem(logical);
    return header ? header->text() : QString();
  }
  const QTableWidgetItem* item = TagGrid->item(row - 1, logical);
  return item ? item->text() : QString();
}

// Takes the same coordinates as Cell, but ignores the header row and rows past the end instead of
// growing the table.
void TForm1::SetCell(int column, int row, const QString& text) {
  int logical = TagGrid->horizontalHeader()->logicalIndex(column);
  if (logical < 0 || row < 1 || row > TagGrid->rowCount()) return;
  // The file name gets a new FixedItem, so it stays read-only; setItem deletes the item it
  // replaces.
  if (logical == 0) {
    TagGrid->setItem(row - 1, 0, FixedItem(text));
  } else if (QTableWidgetItem* item = TagGrid->item(row - 1, logical)) {
    item->setText(text);
  } else {
    TagGrid->setItem(row - 1, logical, new QTableWidgetItem(text));
  }
}

// Counts the blank row of an empty list too, so 1 can mean one entry or none.
int TForm1::DataRowCount() const {
  return TagGrid->rowCount();
}

// Leaves one blank row that belongs to no entry. clearContents keeps the header items, which Cell
// reads for row 0.
void TForm1::ResetTagGrid() {
  TagGrid->clearContents();
  TagGrid->setRowCount(1);
  TagGrid->setItem(0, 0, FixedItem(QString()));
}

// Shown columns 1 to 6 become texts[0] to texts[5]; column 0, the file name, is left out. row
// counts as in Cell.
sonvia::TagRow TForm1::TagTexts(int row) const {
  sonvia::TagRow texts;
  for (int c = 1; c <= 6; ++c)
    texts[c - 1] = Cell(c, row).toStdString();
  return texts;
}

void TForm1::BitBtn5Click() {
  QStringList files = platform().PickFiles(OpenDialogInitialDir, FileFilters(), kAllSupported);
  if (files.isEmpty()) return;
  AddFiles(files);
}

// Takes the selected entry out together with its table row, since entry i and table row i belong
// to each other.
void TForm1::BitBtn6Click() {
  const int k = SelectedRow(*FileList);
  if (k < 0) return;
  // takeItem gives up the list's ownership, so the item has to be deleted here.
  delete FileList->takeItem(k);
  // The last entry's row is blanked rather than removed, because the empty table keeps one row.
  if (FileList->count() == 0) {
    ResetTagGrid();
  } else {
    TagGrid->removeRow(k);
  }
  // The entry above becomes the current one: after removing index 3 that is index 2. After
  // removing index 0 nothing stays selected, even if entries follow.
  if (k > 0) {
    FileList->setCurrentRow(k - 1);
  } else {
    FileList->setCurrentRow(-1);
    FileList->clearSelection();
  }
}

// Switches between list and tag table; the caption names what the next click will show.
void TForm1::BitBtn7Click() {
  if (TagGrid->isVisible()) {
    TagGrid->hide();
    BitBtn7->setText(QStringLiteral("Tags bearbeiten"));
  } else {
    TagGrid->show();
    TagGrid->raise();
    BitBtn7->setText(QStringLiteral("Dateien anzeigen"));
  }
}

void TForm1::BitBtn4Click() {
  // isHidden asks for the table's own state, whereas isVisible would also depend on the window
  // around it.
  if (!TagGrid->isHidden() || FileList->count() == 0) return;
  const int k = SelectedRow(*FileList);
  if (k < 0) return;
  const QFileInfo info(FileList->item(k)->text());
  if (!platform().ShellOpen(info.fileName(), info.path() + QLatin1Char('/'))) {
    platform().ShowMessage(
        QStringLiteral(
            "Es wurde kein Programm gefunden, mit dem diese Datei abgespielt werden kann.\r%1")
            .arg(info.fileName()),
        QStringLiteral("Fehler"), sonvia::MessageIcon::Warning);
  }
}

void TForm1::BitBtn8Click() {
  // clear deletes the items itself, unlike takeItem.
  FileList->clear();
  ResetTagGrid();
}

// Returns two lists of equal length, where roots[i] is the folder files[i] was found under. A
// single file gets its own folder; a file found in a dropped folder gets the dropped one, so
// /m/a/b.mp3 from a dropped /m has the root /m. What is neither file nor folder, such as a FIFO or
// a missing path, is left out.
std::pair<QStringList, QStringList> TForm1::ExpandDropped(const QStringList& paths) const {
  QStringList files, roots;
  for (const QString& path : paths) {
    QFileInfo info(path);
    if (!info.isDir()) {
      if (info.isFile()) {
        files << path;
        roots << info.absolutePath();
      }
      continue;
    }
    // The same walk as sonvia-convert's: hidden files and links to folders left out.
    const QString root = QDir::cleanPath(info.absoluteFilePath());
    sonvia::convert::FolderWalk walk(root.toStdString());
    while (const auto file = walk.Next()) {
      files << QString::fromStdString(*file);
      roots << root;
    }
  }
  return {files, roots};
}

void TForm1::AddPaths(const QStringList& paths) {
  const auto [files, roots] = ExpandDropped(paths);
  if (!files.isEmpty()) AddFiles(files, roots);
}

// Falls back to the folder of the entry's own path when no root is stored with it. An index
// without an entry gives an empty string.
QString TForm1::EntryRoot(int index) const {
  const QListWidgetItem* item = FileList->item(index);
  const QString root = item ? item->data(kRootRole).toString() : QString();
  return root.isEmpty() && item ? QFileInfo(item->text()).absolutePath() : root;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == GroupBox1 && event->type() == QEvent::DragEnter) {
    auto* drag = static_cast<QDragEnterEvent*>(event);
    // Qt delivers the drop only if the drag was accepted on entering.
    if (drag->mimeData()->hasUrls()) drag->acceptProposedAction();
    return true;
  }
  if (watched == GroupBox1 && event->type() == QEvent::Drop) {
    auto* drop = static_cast<QDropEvent*>(event);
    QStringList paths;
    for (const QUrl& url : drop->mimeData()->urls()) {
      // The list holds paths, so URLs that are not local files are passed over.
      if (url.isLocalFile()) paths << url.toLocalFile();
    }
    AddPaths(paths);
    drop->acceptProposedAction();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}
