/*
 * Checks that the main window's file list and its tag table stay in step while entries are added,
 * removed, cleared, played and dropped. List entry n belongs to table row n + 1, since row 0 holds
 * the headings. The tests click the real buttons or send Qt events, then compare both sides. File
 * dialogs, opened files and message boxes are recorded in sp() and read from there. Nothing is
 * converted here, so a file holding a single "x" is enough.
 */
#include <QDropEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QTableWidget>
#include <QUrl>

#include "AppFixture.h"

namespace sonvia::test {
namespace {

class FileList : public AppTest {
 protected:
  // A left click on the list's viewport, as the mouse gives it.
  void ClickList(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Item views take mouse input through their viewport, and positions count from its corner, not
    // from the widget's.
    QWidget* viewport = f1()->FileList->viewport();
    const QPointF global = viewport->mapToGlobal(QPointF(at));
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      // The fifth argument is the set of buttons still held after the event: the left one on a
      // press, none on a release.
      QMouseEvent event(type, QPointF(at), global, Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                        modifiers);
      QCoreApplication::sendEvent(viewport, &event);
    }
  }
  QPoint EntryCentre(int row) {
    // The rectangle is in viewport coordinates, as ClickList expects. The row counts from 0 and
    // must exist.
    return f1()->FileList->visualItemRect(f1()->FileList->item(row)).center();
  }
  // Four WAV files with distinct titles typed into the table.
  void AddFour() {
    // File f1.wav gets "title 1" in table row 1, and so on. After a removal the title still tells
    // which file a row came from.
    QStringList paths;
    for (int i = 1; i <= 4; ++i) {
      paths << Path(QStringLiteral("f%1.wav").arg(i));
      WriteFile(paths.back(), "x");
    }
    Add(paths);
    for (int i = 1; i <= 4; ++i)
      f1()->SetCell(2, i, QStringLiteral("title %1").arg(i));
  }
};

TEST_F(FileList, AddingAppendsRowsInDialogOrderAndSelectsTheFirst) {
  WriteFile(Path("a.flac"), "x");
  WriteFile(Path("b.wav"), "x");
  f1()->OpenDialogInitialDir = "/srv/in";
  // Set beforehand to show that adding files clears a cancel left over from an earlier run.
  f1()->CancelRequested = true;
  Add({Path("a.flac"), Path("b.wav")});
  EXPECT_FALSE(f1()->CancelRequested);
  ASSERT_EQ(sp().filePicks.size(), 1u);
  EXPECT_EQ(sp().filePicks[0].initialDir, "/srv/in");
  ASSERT_EQ(sp().filePicks[0].filters.size(), 12);
  // Counted from 0, so this is the last of the twelve filters, the one for all supported formats.
  EXPECT_EQ(sp().filePicks[0].selected, 11);
  EXPECT_EQ(sp().filePicks[0].filters[0], "MP3-Datei(en) (*.mp3)");
  EXPECT_EQ(sp().filePicks[0].filters[3], "OGG-Vorbis-Datei(en) (*.ogg *.oga)");
  EXPECT_EQ(sp().filePicks[0].filters[4],
            "AAC/MPEG Audio Layer 4-Datei(en) (*.aac *.mp4 *.m4a *.m4b)");
  EXPECT_EQ(sp().filePicks[0].filters[6], "AIFF-Datei(en) (*.aiff *.aif)");
  EXPECT_EQ(sp().filePicks[0].filters[10], "Opus-Datei(en) (*.opus)");
  EXPECT_EQ(sp().filePicks[0].filters[11],
            "Alle unterstützten Formate (*.mp3 *.wav *.wma *.ogg *.aac *.mp4 *.mp1 *.mp2 *.aiff "
            "*.flac *.ape *.mpc *.m4a *.m4b *.aif *.oga *.opus)");
  EXPECT_EQ(Entries(), QStringList({Path("a.flac"), Path("b.wav")}));
  EXPECT_EQ(f1()->DataRowCount(), 2);
  EXPECT_EQ(f1()->Cell(0, 1), "a.flac");
  EXPECT_EQ(f1()->Cell(0, 2), "b.wav");
  for (int c = 1; c <= 6; ++c)
    EXPECT_EQ(f1()->Cell(c, 1), "");
  EXPECT_EQ(f1()->FileList->currentRow(), 0);

  // A second round must append below the existing rows, not replace them.
  WriteFile(Path("c.mp2"), "x");
  Add({Path("c.mp2")});
  EXPECT_EQ(f1()->DataRowCount(), 3);
  EXPECT_EQ(f1()->Cell(0, 3), "c.mp2");
}

TEST_F(FileList, CancelledDialogChangesNothing) {
  f1()->CancelRequested = true;
  f1()->BitBtn5->click();
  EXPECT_TRUE(Entries().isEmpty());
  // Unlike after a real choice of files, the flag stays set: a dialog without a result leaves all
  // state alone.
  EXPECT_TRUE(f1()->CancelRequested);
}

TEST_F(FileList, RemovingAnEntryMovesTheRowsBelowUp) {
  AddFour();
  // Entry 1 is table row 2, "title 2". Afterwards the entry before the removed one is current,
  // here entry 0.
  f1()->FileList->setCurrentRow(1);
  f1()->BitBtn6->click();
  ASSERT_EQ(f1()->DataRowCount(), 3);
  EXPECT_EQ(f1()->Cell(2, 1), "title 1");
  EXPECT_EQ(f1()->Cell(2, 2), "title 3");
  EXPECT_EQ(f1()->Cell(2, 3), "title 4");
  EXPECT_EQ(f1()->Cell(0, 2), "f3.wav");
  EXPECT_EQ(f1()->FileList->currentRow(), 0);
}

TEST_F(FileList, RemovingTheFirstLeavesNoSelectionAndASecondClickDoesNothing) {
  AddFour();
  f1()->FileList->setCurrentRow(0);
  f1()->BitBtn6->click();
  // By the same step back, removing entry 0 leads to -1, which means no current entry. The second
  // click must then remove nothing, even though three entries remain.
  EXPECT_EQ(f1()->FileList->currentRow(), -1);
  f1()->BitBtn6->click();
  EXPECT_EQ(f1()->FileList->count(), 3);
  EXPECT_EQ(f1()->Cell(2, 1), "title 2");
}

// A click below the entries and a Ctrl+click on the selected one both deselect but leave the
// current row: neither button may then act on it.
TEST_F(FileList, RemovingAndPlayingActOnlyOnASelectedEntry) {
  AddFour();
  // Four pixels above the viewport's lower edge. This only works while the list is taller than its
  // four entries, which the next line makes sure of.
  const QPoint belowEntries(20, f1()->FileList->viewport()->height() - 4);
  ASSERT_FALSE(f1()->FileList->itemAt(belowEntries));
  for (bool ctrlClick : {false, true}) {
    SCOPED_TRACE(ctrlClick ? "Ctrl+click" : "click below the entries");
    ClickList(EntryCentre(2));
    ASSERT_EQ(f1()->FileList->selectedItems().size(), 1);
    if (ctrlClick) {
      ClickList(EntryCentre(2), Qt::ControlModifier);
    } else {
      ClickList(belowEntries);
    }
    ASSERT_TRUE(f1()->FileList->selectedItems().isEmpty());
    // Shows the trap: the current row still says 2 with nothing selected, so code that asks only
    // for the current row would act on this entry.
    ASSERT_EQ(f1()->FileList->currentRow(), 2);
    f1()->BitBtn6->click();
    f1()->BitBtn4->click();
    EXPECT_EQ(f1()->FileList->count(), 4);
    EXPECT_EQ(f1()->Cell(2, 3), "title 3");
    EXPECT_TRUE(sp().shellOpens.empty());
  }
  // The counterpart: with the entry selected again the same button does remove it, and "title 4"
  // moves up to row 3.
  ClickList(EntryCentre(2));
  f1()->BitBtn6->click();
  EXPECT_EQ(Entries().size(), 3);
  EXPECT_EQ(f1()->Cell(2, 3), "title 4");
}

TEST_F(FileList, RemovingTheLastEntryLeavesOneEmptyRow) {
  WriteFile(Path("a.wav"), "x");
  Add({Path("a.wav")});
  f1()->SetCell(1, 1, "artist");
  f1()->BitBtn6->click();
  // The table keeps one data row even with no files, so a row count of 1 does not mean that a file
  // is listed. The typed artist must be gone from it.
  EXPECT_EQ(f1()->DataRowCount(), 1);
  EXPECT_EQ(f1()->Cell(0, 1), "");
  EXPECT_EQ(f1()->Cell(1, 1), "");
}

TEST_F(FileList, ClearingEmptiesListAndTable) {
  AddFour();
  f1()->BitBtn8->click();
  EXPECT_EQ(f1()->FileList->count(), 0);
  EXPECT_EQ(f1()->DataRowCount(), 1);
  WriteFile(Path("n.wav"), "x");
  Add({Path("n.wav")});
  EXPECT_EQ(f1()->Cell(0, 1), "n.wav");
  // The new file takes over the row that held "title 1"; old text must not show up under it.
  EXPECT_EQ(f1()->Cell(2, 1), "");
}

TEST_F(FileList, SwitchingTheViewNamesTheOtherView) {
  // The button's caption names the view that the next click leads to, not the one on show.
  f1()->BitBtn7->click();
  EXPECT_TRUE(f1()->TagGrid->isVisible());
  EXPECT_EQ(f1()->BitBtn7->text(), "Dateien anzeigen");
  f1()->BitBtn7->click();
  EXPECT_FALSE(f1()->TagGrid->isVisible());
  EXPECT_EQ(f1()->BitBtn7->text(), "Tags bearbeiten");
}

TEST_F(FileList, PlayingOpensTheSelectedFileOnlyWhileTheListShows) {
  f1()->BitBtn4->click();
  EXPECT_TRUE(sp().shellOpens.empty());
  AddFour();
  f1()->FileList->setCurrentRow(2);
  // The entry stays selected while the table covers the list, so the visible view alone decides
  // that nothing is played.
  f1()->BitBtn7->click();
  f1()->BitBtn4->click();
  EXPECT_TRUE(sp().shellOpens.empty());
  f1()->BitBtn7->click();
  f1()->BitBtn4->click();
  ASSERT_EQ(sp().shellOpens.size(), 1u);
  // Name and folder are handed over separately, the folder with its closing slash. List row 2 is
  // the third file, f3.wav.
  EXPECT_EQ(sp().shellOpens[0].first, "f3.wav");
  EXPECT_EQ(sp().shellOpens[0].second, dir_.path() + "/");
  EXPECT_TRUE(sp().messages.empty());
}

TEST_F(FileList, PlayingAFileNoProgramTakesSaysSo) {
  AddFour();
  f1()->FileList->setCurrentRow(1);
  sp().shellOpenSucceeds = false;
  f1()->BitBtn4->click();
  // The attempt is recorded even though it fails; the message then gives the file name after a
  // carriage return.
  ASSERT_EQ(sp().shellOpens.size(), 1u);
  ASSERT_EQ(sp().messages.size(), 1u);
  EXPECT_EQ(sp().messages[0].text,
            "Es wurde kein Programm gefunden, mit dem diese Datei abgespielt werden kann.\rf2.wav");
  EXPECT_EQ(sp().messages[0].caption, "Fehler");
  EXPECT_EQ(sp().messages[0].icon, MessageIcon::Warning);
}

TEST_F(FileList, AMovedColumnIsReadAtItsNewPosition) {
  AddFour();
  auto* header = f1()->TagGrid->horizontalHeader();
  // Both numbers are positions on screen. Cell and TagTexts must follow what the user sees, so
  // column 1 now yields the title, and its heading in row 0 moves along.
  header->moveSection(2, 1);  // title now shown first
  EXPECT_EQ(f1()->Cell(1, 0), "Titel");
  EXPECT_EQ(f1()->Cell(1, 3), "title 3");
  EXPECT_EQ(f1()->TagTexts(3)[0], "title 3");
  // Tries to put a tag column in front of the file names. The window has to undo this, because
  // column 0 is read as the file name.
  header->moveSection(3, 0);  // the file-name column stays first
  EXPECT_EQ(f1()->Cell(0, 3), "f3.wav");
  EXPECT_EQ(f1()->Cell(0, 0), "");
}

TEST_F(FileList, DroppedFoldersAddTheirAudioFilesInNameOrder) {
  MakeDir("drop/sub");
  for (const char* name : {"drop/b.MP3", "drop/a.flac", "drop/notes.txt", "drop/sub/c.Wav",
                           "drop/d.m4a", "drop/e.opus"}) {
    WriteFile(Path(name), "x");
  }
  WriteFile(Path("single.ogg"), "x");
  // The events only point to this object, so it must outlive both of them.
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(Path("drop")), QUrl::fromLocalFile(Path("single.ogg"))});
  // The drop goes where the drag entered, as with a real drag.
  QDragEnterEvent enter(QPoint(20, 60), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(f1()->FileList, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(20, 60), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(f1()->GroupBox1, &drop);
  // Endings match in any case (b.MP3, c.Wav) and notes.txt is left out. The folder's files,
  // subfolders included, come before the separately dropped file, in the order of the dropped
  // URLs.
  EXPECT_EQ(Entries(),
            QStringList({Path("drop/a.flac"), Path("drop/b.MP3"), Path("drop/d.m4a"),
                         Path("drop/e.opus"), Path("drop/sub/c.Wav"), Path("single.ogg")}));
  EXPECT_EQ(f1()->Cell(0, 5), "c.Wav");
}

}  // namespace
}  // namespace sonvia::test
