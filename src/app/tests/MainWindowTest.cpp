/*
 * Checks the main window's layout, start-up state, buttons and keyboard handling by driving the
 * real widgets. The tests click buttons or send keys to the windows behind f1() and f2() and read
 * the widgets back, while sp() supplies scripted folder answers and records messages, prompts and
 * modal windows. A test that needs another start drops windows_ and calls StartWindows() again, so
 * whatever start-up should meet has to be in place before that call. The Enter tests detect a
 * batch by its effect: with deletion switched on, a source that has vanished was converted.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableWidget>

#include "AppFixture.h"
#include "TForm2.h"

namespace sonvia::test {
namespace {

// One expected widget, found by its object name. x and y are relative to the parent widget, as
// QWidget::geometry() reports them, so a small y does not mean the top of the window. An empty
// text means that the text is not compared.
struct Control {
  const char* name;
  const char* text;
  int x, y, w, h;
};

// A group box keeps its caption in "title", so it needs a cast of its own; other widgets are read
// through the "text" property without knowing their class. A widget without that property gives a
// null string.
QString TextOf(QWidget* w) {
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  QVariant text = w->property("text");
  return text.isValid() ? text.toString() : QString();
}

class MainWindow : public AppTest {};

TEST_F(MainWindow, EveryControlStandsAtItsPlaceWithItsText) {
  // FileList and TagGrid share one rectangle because they take turns: the list shows at start and
  // the grid is hidden.
  const Control controls[] = {
      {"Panel1", "", 0, 0, 633, 70},
      {"Image1", "", 32, 0, 70, 70},
      {"Label5", "Sonvia von Quellbach 2006", 128, 20, 345, 17},
      {"Label4", "Ein Audio-Converter für Windows 2000 & XP", 128, 35, 265, 13},
      {"BitBtn3", "Verlassen", 472, 8, 145, 25},
      {"Button2", "Über ...", 472, 40, 145, 25},
      {"Bevel1", "", 0, 70, 633, 16},
      {"GroupBox1", " Dateiliste ", 8, 72, 617, 217},
      {"BitBtn5", "Hinzufügen ...", 8, 16, 121, 25},
      {"BitBtn6", "Entfernen", 128, 16, 121, 25},
      {"BitBtn7", "Tags bearbeiten", 248, 16, 121, 25},
      {"BitBtn4", "Abspielen", 368, 16, 121, 25},
      {"BitBtn8", "Liste leeren", 488, 16, 121, 25},
      {"FileList", "", 8, 48, 601, 161},
      {"TagGrid", "", 8, 48, 601, 161},
      {"GroupBox2", "Optionen", 8, 296, 617, 73},
      {"Label2", "Ausgabeformat:", 8, 24, 113, 13},
      {"cbFormat", "", 8, 40, 177, 21},
      {"Label1", "Ausgabeverzeichniss:", 192, 24, 113, 13},
      {"Button3", "...", 448, 40, 25, 25},
      {"BitBtn9", "Einstellungen", 480, 40, 129, 25},
      {"BitBtn1", "Datei(en) konvertieren...", 8, 376, 401, 33},
      {"BitBtn2", "Abbrechen", 416, 376, 209, 33},
      {"GroupBox3", "Fortschritt", 8, 416, 617, 97},
      {"Label6", "Aktuell:", 8, 24, 49, 13},
      {"ProgressBar1", "", 64, 24, 537, 16},
      {"Label7", "Gesamt:", 8, 48, 49, 13},
      {"ProgressBar2", "", 64, 48, 537, 16},
      {"Label3", "Dateiinfo", 8, 72, 593, 13},
      {"cbShutdownWhenDone", "Nach Beendigung des Vorgangs Computer herunterfahren.", 304, 72, 305,
       17},
  };
  for (const Control& c : controls) {
    SCOPED_TRACE(c.name);
    // findChild() searches all levels below the form, so controls inside group boxes are found
    // too. The assertion after it ends the test at the first missing name, since the pointer is
    // used right away.
    auto* w = f1()->findChild<QWidget*>(QString::fromLatin1(c.name));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->geometry(), QRect(c.x, c.y, c.w, c.h));
    if (*c.text) {
      EXPECT_EQ(TextOf(w), QString::fromUtf8(c.text));
    }
  }
  // Looked up as a QLineEdit, so the class is checked along with the place. Its text is the home
  // folder, which differs by machine and is compared in the start-up test.
  auto* out = f1()->findChild<QLineEdit*>("OutDir");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->geometry(), QRect(192, 40, 249, 21));
}

TEST_F(MainWindow, StartsWithItsCaptionSizeFormatsAndDefaults) {
  EXPECT_EQ(f1()->windowTitle(), "Sonvia - Quellbach 2006 - v 1.0");
  EXPECT_EQ(f1()->size(), QSize(633, 521));
  // Equal minimum and maximum sizes are what keep the user from resizing the window.
  EXPECT_EQ(f1()->minimumSize(), f1()->maximumSize());
  EXPECT_FALSE(f1()->windowFlags() & Qt::WindowMaximizeButtonHint);
  const QStringList formats = {"MPEG-1 Audio Layer 3 (MP3)",
                               "WAVE (WAV)",
                               "Windows Media Audio (WMA)",
                               "Vorbis OGG (OGG)",
                               "Advanced Audio Codec (AAC)",
                               "MPEG-1 Audio Layer 2 (MP2)",
                               "Free Lossless Audio Codec (FLAC)",
                               "Opus (OPUS)",
                               "Apple Lossless (ALAC)"};
  ASSERT_EQ(f1()->cbFormat->count(), formats.size());
  for (int i = 0; i < formats.size(); ++i)
    EXPECT_EQ(f1()->cbFormat->itemText(i), formats[i]);
  EXPECT_EQ(f1()->cbFormat->currentIndex(), 0);
  EXPECT_EQ(f1()->StartDir, QDir::currentPath());
  EXPECT_EQ(f1()->OutDir->text(), QDir::homePath());
  EXPECT_FALSE(f1()->cbShutdownWhenDone->isChecked());
  EXPECT_TRUE(f1()->FileList->isVisible());
  EXPECT_FALSE(f1()->TagGrid->isVisible());
  EXPECT_EQ(sp().ApplicationTitle(), "Sonvia");
  EXPECT_TRUE(sp().messages.empty()) << "the audio layer started";
  const QStringList headers = {"", "Interpret", "Titel", "Album", "Genre", "Jahr", "TrackNr."};
  // Cell() takes the column first and counts the header as row 0, so data begins at row 1.
  for (int c = 0; c < 7; ++c)
    EXPECT_EQ(f1()->Cell(c, 0), headers[c]);
  EXPECT_EQ(f1()->DataRowCount(), 1);
}

TEST_F(MainWindow, AnAudioLayerThatCannotStartIsReportedAndTheProgramGoesOn) {
  // The fixture has already started the windows once with the normal audio hook; they must go
  // before a second start can meet the failing one.
  windows_.reset();
  const auto start = TForm1::StartAudio;
  TForm1::StartAudio = [] { return false; };
  // Cleared so that the count of one below covers the second start alone.
  sp().messages.clear();
  StartWindows();
  // Restored before the first assertion: StartAudio is static, and an ASSERT that returned early
  // would otherwise leave the failing hook to later tests in the same process.
  TForm1::StartAudio = start;
  ASSERT_EQ(sp().messages.size(), 1u);
  EXPECT_EQ(sp().messages[0].text, "Diese Applikation wird nicht lauffähig sein!");
  EXPECT_EQ(sp().messages[0].caption, "Fehler");
  EXPECT_EQ(sp().messages[0].icon, MessageIcon::Information);
  EXPECT_TRUE(f1()->isVisible());
  EXPECT_EQ(f1()->OutDir->text(), QDir::homePath()) << "start-up went on";
}

TEST_F(MainWindow, DefaultOutputFolderTokenReachesTheOutputField) {
  // Written before the windows are started again, because the running ones came up without this
  // file. The token must arrive in the field as it stands, not replaced by a folder.
  WriteFile(Path("settings.ini"),
            "[Allgemein]\nDefaultOutDir=[Eingabeverzeichnis]\n"
            "DefaultInDir=/srv/musik\n");
  windows_.reset();
  StartWindows();
  EXPECT_EQ(f1()->OutDir->text(), "[Eingabeverzeichnis]");
  EXPECT_EQ(f1()->OpenDialogInitialDir, "/srv/musik");
}

TEST_F(MainWindow, FolderPickerAnswerReplacesTheOutputFolderAndACancelKeepsIt) {
  // Just one answer is queued, so the second click finds none and counts as a cancel. The prompt
  // count of 2 at the end proves that the second click did ask.
  sp().folderAnswers.push_back("/tmp/ziel");
  f1()->Button3->click();
  EXPECT_EQ(f1()->OutDir->text(), "/tmp/ziel");
  ASSERT_EQ(sp().folderPrompts.size(), 1u);
  EXPECT_EQ(sp().folderPrompts[0], "Bitte wählen Sie den Speicherort aus.");
  f1()->OutDir->setText("/home/typed by hand");
  f1()->Button3->click();  // cancelled
  EXPECT_EQ(f1()->OutDir->text(), "/home/typed by hand");
  EXPECT_EQ(sp().folderPrompts.size(), 2u);
}

TEST_F(MainWindow, SettingsButtonSelectsTheTabOfTheFormatAndReloadsTheFile) {
  // Indexed by output format: MP3 opens tab 1, WAV 0, WMA 3, OGG 2 and AAC 4.
  const int expectedTab[] = {1, 0, 3, 2, 4};
  for (int format = 0; format < 5; ++format) {
    // Tab 5 is expected for none of these five formats, so a click that selects nothing cannot
    // pass by accident.
    f2()->PageControl1->setCurrentIndex(5);
    f1()->cbFormat->setCurrentIndex(format);
    f1()->BitBtn9->click();
    EXPECT_EQ(f2()->PageControl1->currentIndex(), expectedTab[format]) << format;
  }
  // MP2 keeps the tab shown last.
  f2()->PageControl1->setCurrentIndex(2);
  f1()->cbFormat->setCurrentIndex(5);
  f1()->BitBtn9->click();
  EXPECT_EQ(f2()->PageControl1->currentIndex(), 2);

  // A change never saved is in effect until the dialog opens again.
  f2()->cbMP3Bitrate->setCurrentIndex(14);
  EXPECT_EQ(f1()->cbFormat->currentIndex(), 5);
  // Opening the dialog again discards the unsaved index 14 and brings back 11.
  f1()->BitBtn9->click();
  EXPECT_EQ(f2()->cbMP3Bitrate->currentIndex(), 11);
  // Five clicks in the loop, one for MP2 and one for the reload make seven.
  EXPECT_EQ(sp().modalsShown.size(), 7u);
  EXPECT_LE((f2()->geometry().center() - f1()->geometry().center()).manhattanLength(), 4);
}

// FLAC and Opus open their own tabs; ALAC, which has no settings, the general ones as WAV does.
TEST_F(MainWindow, SettingsButtonSelectsTheTabsOfTheFormatsAfterTheSix) {
  const std::pair<int, QString> expected[] = {
      {6, "FLAC-Format"}, {7, "Opus-Format"}, {8, "Allgemein"}};
  for (const auto& [format, tab] : expected) {
    f2()->PageControl1->setCurrentIndex(5);
    f1()->cbFormat->setCurrentIndex(format);
    f1()->BitBtn9->click();
    EXPECT_EQ(f2()->PageControl1->tabText(f2()->PageControl1->currentIndex()), tab) << format;
  }
}

// The same index means different rates: 11 is 128 for MP3 (format 0) but 256 for MP2 (format 5),
// so an index must be read together with the current format.
TEST_F(MainWindow, BitrateTableFollowsTheOutputFormat) {
  f1()->cbFormat->setCurrentIndex(0);
  EXPECT_EQ(f1()->BitrateFromIndex(11), 128);
  f1()->cbFormat->setCurrentIndex(5);
  EXPECT_EQ(f1()->BitrateFromIndex(11), 256);
}

TEST_F(MainWindow, AboutButtonShowsTheAboutWindowModally) {
  f1()->Button2->click();
  ASSERT_EQ(sp().modalsShown.size(), 1u);
  EXPECT_EQ(sp().modalsShown[0], static_cast<QDialog*>(f3()));
}

// With "delete after converting" ticked, a batch started by mistake deletes the user's source.
class EnterKey : public MainWindow {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    source_ = Path("song.wav");
    MakeTone(source_, 0.2, 44100, 2, {"-c:a", "pcm_s16le"});
    f1()->OutDir->setText(MakeDir("out"));
    f1()->cbFormat->setCurrentIndex(1);
    f2()->cbDeleteAfterConverting->setChecked(true);
    f2()->rbNamingNoChange->setChecked(true);
  }
  // Presses Enter in widget, with the source in the list; true when a batch ran.
  bool EnterIn(QWidget* widget) {
    // With an empty list Enter could start nothing, and a false result would prove nothing.
    HaveSource();
    // Removes the end message of an earlier batch, which would otherwise pass for one from this
    // key press.
    sp().messages.clear();
    widget->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(f1()->focusWidget(), widget);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    // sendEvent() delivers the key directly and returns after it has been handled, so the outcome
    // can be read on the next line.
    QCoreApplication::sendEvent(widget, &enter);
    const bool converted = !QFile::exists(source_);
    // The two signs of a batch, the deleted source and the end message, have to agree.
    EXPECT_EQ(converted, MessageTexts().contains("Vorgang erfolgreich beendet."));
    // Puts the deleted source back so that EnterIn() can be called again in the same test.
    if (converted) MakeTone(source_, 0.2, 44100, 2, {"-c:a", "pcm_s16le"});
    return converted;
  }
  // Adds the source only to an empty list, so repeated calls make no duplicates. Batches,
  // "Entfernen" and "Liste leeren" can empty it between calls.
  void HaveSource() {
    if (f1()->FileList->count() == 0) Add({source_});
  }
  QString source_;
};

TEST_F(EnterKey, PressesTheFocusedButtonInsteadOfStartingTheBatch) {
  // Verlassen last: it closes the window.
  for (const char* name : {"BitBtn5", "BitBtn6", "BitBtn7", "BitBtn4", "BitBtn8", "Button3",
                           "BitBtn9", "Button2", "BitBtn2", "BitBtn3"}) {
    SCOPED_TRACE(name);
    auto* button = f1()->findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr);
    if (f1()->TagGrid->isVisible()) f1()->BitBtn7->click();  // the list shows, for BitBtn4
    HaveSource();
    int clicks = 0;
    const auto counter = QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    EXPECT_FALSE(EnterIn(button));
    // Exactly one click: none would mean that the key was lost, two that it was handled twice.
    EXPECT_EQ(clicks, 1);
    // The lambda holds a reference to this round's clicks. Left connected, it would write to a
    // dead variable when a later round clicks BitBtn7 to bring the list back.
    QObject::disconnect(counter);
  }
  EXPECT_FALSE(f1()->isVisible()) << "Enter on Verlassen closed the window";
}

TEST_F(EnterKey, StartsTheBatchWhereTheFocusedControlHasNoUseForIt) {
  EXPECT_EQ(f1()->focusWidget(), f1()->FileList) << "the list has the focus at start";
  EXPECT_TRUE(EnterIn(f1()->BitBtn1));
  EXPECT_TRUE(EnterIn(f1()->FileList));
  EXPECT_TRUE(EnterIn(f1()->OutDir));
  EXPECT_TRUE(EnterIn(f1()->cbFormat));
}

// In the tag table Enter ends a cell's edit, and a second one must not convert either.
TEST_F(EnterKey, EndsTheEditOfATagCellWithoutStartingTheBatch) {
  Add({source_});
  f1()->BitBtn7->click();
  // QTableWidget takes the row first and does not count the header, so (0, 2) here is the cell
  // that Cell(2, 1) reads below: column "Titel", first file.
  f1()->TagGrid->setCurrentCell(0, 2);
  f1()->TagGrid->editItem(f1()->TagGrid->item(0, 2));
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  editor->setText("Neuer Titel");
  EXPECT_FALSE(EnterIn(editor));
  QCoreApplication::processEvents();  // the table takes the text when the editor closes
  EXPECT_EQ(f1()->Cell(2, 1), "Neuer Titel");
  // The edit is over now, so this Enter goes to the table itself.
  EXPECT_FALSE(EnterIn(f1()->TagGrid));
}

TEST_F(MainWindow, EscapeRequestsCancelAndIdleCancelChangesNothingVisible) {
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(f1(), &esc);
  // The flag is set even with no batch running; the empty message list shows that no cancel box
  // appears for it.
  EXPECT_TRUE(f1()->CancelRequested);
  EXPECT_TRUE(sp().messages.empty());
}

TEST_F(MainWindow, ExitClosesTheWindow) {
  f1()->BitBtn3->click();
  // Leaving by the button requests a cancel as well as closing the window.
  EXPECT_TRUE(f1()->CancelRequested);
  EXPECT_FALSE(f1()->isVisible());
}

}  // namespace
}  // namespace sonvia::test
