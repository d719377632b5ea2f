/*
 * Checks that adding files fills the list and the tag table in step, in turns that let the window
 * handle events, and that Cancel or closing stops it between turns. The tests hook onProcessEvents
 * of the scripted platform to look at the window, or click in it, while Add is still running.
 * Expected table rows come from calling ReadSourceTagCells directly, so the table is compared with
 * the reader and not with fixed texts. FIFOs and folders posing as files check that nothing
 * blocks.
 */
#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QTableWidget>
#include <filesystem>

#include "AppFixture.h"
#include "SourceTagCells.h"
#include "TForm2.h"

namespace sonvia::test {
namespace {

// Tagged samples of the four kinds whose tags the window reads, and a WAV file.
const char* const kSamples[] = {"mp3-id3v23-latin1-nonascii-tagonly.mp3", "mp3-id3v11-only.mp3",
                                "ogg-vorbis-utf8-nonascii.ogg", "wma-v2-cd-ecd-small.wma",
                                "broken-empty-0byte.mp3"};

// Supplies numbered copies of the samples and the comparisons between list, table and reader.
class AddFiles : public AppTest {
 protected:
  // count copies of the samples, in the order they are added.
  QStringList Copies(int count) {
    const QString dir = MakeDir("many");
    QStringList paths;
    for (int i = 0; i < count; ++i) {
      // The five samples repeat and the leading number keeps the copies apart: copy 7 is "7
      // ogg-vorbis-utf8-nonascii.ogg", as 7 % 5 = 2.
      const char* sample = kSamples[i % std::size(kSamples)];
      const QString path = QStringLiteral("%1/%2 %3").arg(dir).arg(i).arg(sample);
      std::filesystem::copy_file(std::filesystem::path(SONVIA_TESTDATA_DIR "/tags/real") / sample,
                                 path.toStdString());
      paths << path;
    }
    return paths;
  }
  // The file name and the six tag cells of a row, counted as in Cell: entry i is row i + 1.
  QStringList Row(int row) {
    QStringList cells;
    for (int c = 0; c <= 6; ++c)
      cells << f1()->Cell(c, row);
    return cells;
  }
  // What the readers give for path: the row the table must show for it.
  static QStringList Expected(const QString& path) {
    QStringList cells = {QFileInfo(path).fileName()};
    // Where the reader gives nothing, the row still has seven cells, the six tags being empty.
    const auto read = ReadSourceTagCells(path.toStdString());
    for (int c = 0; c < 6; ++c)
      cells << (read ? QString::fromStdString((*read)[c]) : QString());
    return cells;
  }
  // Entry i and row i + 1 belong to each other, for every entry the list holds.
  void ExpectPaired(const QStringList& paths) {
    // paths may be longer than the list, so this also works half-way through adding and after a
    // cancel.
    const QStringList entries = Entries();
    // An empty list still has one blank row, hence at least 1.
    ASSERT_EQ(f1()->DataRowCount(), std::max<int>(entries.size(), 1));
    for (int i = 0; i < entries.size(); ++i) {
      ASSERT_EQ(entries[i], paths[i]);
      ASSERT_EQ(f1()->Cell(0, i + 1), QFileInfo(paths[i]).fileName()) << i;
    }
  }
};

TEST_F(AddFiles, ManyFilesFillListAndTableInTurnsWithVisibleProgress) {
  const QStringList paths = Copies(2500);
  // An older status text, which has to be back when the adding is over.
  f1()->Label3->setText("Datei erfolgreich konvertiert.");
  f1()->FileList->setFocus();
  QStringList progress;
  int turns = 0;
  sp().onProcessEvents = [&] {
    ++turns;
    progress << f1()->Label3->text();
    // The number shown has to match the list at each turn, so neither may run ahead of the other.
    EXPECT_EQ(
        f1()->Label3->text(),
        QStringLiteral("Dateien werden hinzugefügt: %1 von 2500").arg(f1()->FileList->count()));
    // ASSERT leaves the lambda here, before a null cursor would be used in the next check.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_FALSE(f1()->GroupBox1->isEnabled());
    EXPECT_FALSE(f1()->BitBtn1->isEnabled());
    // Cancel is the button that has to stay usable while the rest is locked.
    EXPECT_TRUE(f1()->BitBtn2->isEnabled());
    ExpectPaired(paths);
  };
  Add(paths);
  // The hook expects the busy state, so it is taken out before anything else handles events.
  sp().onProcessEvents = nullptr;
  EXPECT_GE(turns, 5) << "the window handled its events while adding";
  ASSERT_FALSE(progress.isEmpty());
  EXPECT_EQ(progress.last(), "Dateien werden hinzugefügt: 2500 von 2500");
  ExpectPaired(paths);
  for (int i = 0; i < paths.size(); ++i)
    ASSERT_EQ(Row(i + 1), Expected(paths[i])) << i;
  EXPECT_EQ(f1()->Label3->text(), "Datei erfolgreich konvertiert.");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(f1()->GroupBox1->isEnabled());
  EXPECT_TRUE(f1()->BitBtn1->isEnabled());
  EXPECT_EQ(f1()->FileList->currentRow(), 0);
  EXPECT_EQ(f1()->focusWidget(), f1()->FileList) << "Enter still converts, not a button";

  // More files go below, and the rows stay with their entries.
  const QStringList more = {paths[3], paths[0]};
  Add(more);
  // The 2500 entries so far plus two; entries 2500 and 2501 are rows 2501 and 2502.
  ASSERT_EQ(f1()->DataRowCount(), 2502);
  EXPECT_EQ(Row(2501), Expected(paths[3]));
  EXPECT_EQ(Row(2502), Expected(paths[0]));
}

TEST_F(AddFiles, CancelStopsAddingWithEveryEntryKeepingItsRow) {
  const QStringList paths = Copies(2500);
  sp().onProcessEvents = [&] {
    // Waiting for a first entry makes sure that the cancel leaves something to compare.
    if (f1()->FileList->count() > 0) f1()->BitBtn2->click();
  };
  Add(paths);
  sp().onProcessEvents = nullptr;
  const int kept = f1()->FileList->count();
  EXPECT_GT(kept, 0);
  EXPECT_LT(kept, 2500);
  ExpectPaired(paths);
  for (int i = 0; i < kept; ++i)
    ASSERT_EQ(Row(i + 1), Expected(paths[i])) << i;
  // The request ends with the adding it stopped and does not carry over to what comes next.
  EXPECT_FALSE(f1()->CancelRequested);
  EXPECT_TRUE(f1()->GroupBox1->isEnabled());
}

// The exit button during adding first stops it; the window goes away after that. What was added by
// then, possibly nothing, is still paired with its rows.
TEST_F(AddFiles, ClosingTheWindowStopsAddingThenCloses) {
  const QStringList paths = Copies(2500);
  sp().onProcessEvents = [&] {
    // Events may be handled again after the window has closed, and then there is nothing left to
    // click.
    if (f1()->isVisible()) {
      f1()->BitBtn3->click();
      EXPECT_TRUE(f1()->isVisible()) << "closes only when the adding has stopped";
    }
  };
  Add(paths);
  sp().onProcessEvents = nullptr;
  EXPECT_FALSE(f1()->isVisible());
  EXPECT_LT(f1()->FileList->count(), 2500);
  ExpectPaired(paths);
}

// A FIFO or a folder named like a source is a file that cannot be read: it is added at once,
// with its name and no tags, and never blocks the window.
TEST_F(AddFiles, AFifoOrFolderNamedLikeASourceIsAddedWithoutBlocking) {
  // One FIFO for each of three name endings, since the ending decides what an unreadable file's
  // row looks like.
  const QStringList fifos = {Path("pipe.mp3"), Path("pipe.ogg"), Path("pipe.wma")};
  for (const QString& fifo : fifos)
    MakeFifo(fifo);
  const QString folder = MakeDir("folder.mp3");
  // The order fixes the rows below: FIFOs in rows 1 to 3, the folder in row 4, the first real
  // copy, paths[4], in row 5.
  const QStringList paths = fifos + QStringList{folder} + Copies(3);
  // Created before Add and kept until after it, so that they cover the whole time of adding.
  std::vector<std::unique_ptr<FifoWatchdog>> watchdogs;
  for (const QString& fifo : fifos)
    watchdogs.push_back(std::make_unique<FifoWatchdog>(fifo));
  Add(paths);
  for (const auto& watchdog : watchdogs)
    EXPECT_FALSE(watchdog->Fired()) << "adding blocked on a FIFO";
  ExpectPaired(paths);
  // An unreadable .mp3 shows "0" in the last column, the folder included, while .ogg and .wma
  // leave it empty.
  EXPECT_EQ(Row(1), QStringList({"pipe.mp3", "", "", "", "", "", "0"}));
  EXPECT_EQ(Row(2), QStringList({"pipe.ogg", "", "", "", "", "", ""}));
  EXPECT_EQ(Row(3), QStringList({"pipe.wma", "", "", "", "", "", ""}));
  EXPECT_EQ(Row(4), QStringList({"folder.mp3", "", "", "", "", "", "0"}));
  EXPECT_EQ(Row(5), Expected(paths[4]));
}

TEST_F(AddFiles, AFifoSettingsFileDoesNotBlockStartUpAndIsNeverWritten) {
  // SetUp has already started the windows without the FIFO; they have to go before a second start
  // can meet it.
  windows_.reset();
  const QString settings = Path("settings.ini");
  MakeFifo(settings);
  {
    const FifoWatchdog watchdog(settings);
    StartWindows();
    EXPECT_FALSE(watchdog.Fired()) << "start-up blocked on the settings file";
  }
  EXPECT_TRUE(f1()->isVisible());
  // Index 11 is the choice expected when no settings could be read.
  EXPECT_EQ(f2()->cbMP3Bitrate->currentIndex(), 11) << "read as a missing file";
  f2()->BitBtn1->click();  // "Übernehmen" cannot write through it
  ASSERT_EQ(sp().messages.size(), 1u);
  EXPECT_EQ(sp().messages[0].text, "Die Einstellungsdatei \"" + settings +
                                       "\" kann nicht geschrieben werden: Ist eine benannte Pipe "
                                       "(FIFO).");
  // Saving must not have replaced the FIFO with an ordinary file either.
  EXPECT_TRUE(std::filesystem::is_fifo(settings.toStdString()));
}

}  // namespace
}  // namespace sonvia::test
