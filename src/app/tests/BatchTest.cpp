/*
 * Runs whole conversions through the main window and checks output files, list marks, message
 * boxes and the state left behind. A test fills the list with Add, may edit tags with SetCell, and
 * calls Convert, which comes back when the batch is over. What has to happen during a batch is
 * done in onProcessEvents, while the gate holds a conversion at a chosen entry and byte position
 * until Release; this makes cancelling and progress repeatable. The marks are collected as they
 * appear, since finished entries leave the list.
 */
#include <sys/stat.h>

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>

#include "BatchFixture.h"
#include "BlockGate.h"
#include "FileSizeLimit.h"
#include "TForm2.h"

namespace sonvia::test {
namespace {

// The closing message of a batch without failed entries, which a cancelled batch shows as well.
const QString kDone = QStringLiteral("Vorgang erfolgreich beendet.");

// Limits the batch to one job, so that entries run in list order, and lets the gate stop a
// conversion at a known point.
class Batch : public BatchTestBase {
 protected:
  void SetUp() override {
    BatchTestBase::SetUp();
    f2()->seParallelJobs->setValue(1);  // one conversion at a time, as designed
    // The hook refers to gate_, which outlives the windows: TearDown destroys them before the
    // fixture's members go.
    f1()->afterBlockForTests = [this](int entry, std::uint64_t position) {
      gate_.OnBlock(entry, position);
    };
  }
  // The click handles the whole batch, so hooks have to be set and the gate armed before this
  // call.
  void Convert() { f1()->BitBtn1->click(); }

  BlockGate gate_;
};

// Bytes of a stereo 16-bit 44100 Hz source of the given length.
constexpr std::uint64_t BytesOf(double seconds) {
  // Two channels of two bytes make 4 bytes a frame: 0.5 seconds are 22050 frames or 88200 bytes.
  // The cast comes before the factor, so the result falls on a whole frame.
  return static_cast<std::uint64_t>(seconds * 44100) * 4;
}

// Follows one entry from its tags to the closing message. The slash of "A/B" and the question mark
// of "Was? Wann" are dropped from the file name, and the mask puts " - " between the two tags.
TEST_F(Batch, NamesByTheMaskWithCleanedTags) {
  Add({Tone("a.wav")});
  f1()->SetCell(1, 1, "A/B");
  f1()->SetCell(2, 1, "Was? Wann");
  Convert();
  EXPECT_EQ(OutFiles(), QStringList({"AB - Was Wann.wav"}));
  EXPECT_EQ(marks_, QStringList({" [DONE] " + Path("a.wav")}));
  // Converted entries leave the list, and the table goes back to its one blank row.
  EXPECT_EQ(f1()->FileList->count(), 0);
  EXPECT_EQ(f1()->DataRowCount(), 1);
  ASSERT_EQ(sp().messages.size(), 1u);
  EXPECT_EQ(sp().messages[0].text, kDone);
  EXPECT_EQ(sp().messages[0].caption, "Fertig");
  EXPECT_EQ(sp().messages[0].icon, MessageIcon::Information);
  EXPECT_EQ(sp().ApplicationTitle(), "Sonvia");
  EXPECT_TRUE(f1()->GroupBox1->isEnabled());
  EXPECT_TRUE(f1()->GroupBox2->isEnabled());
  EXPECT_TRUE(f1()->BitBtn1->isEnabled());
}

// With both tags empty, only the mask's own " - " is left in front of the extension.
TEST_F(Batch, WithoutTheWarningEmptyTagsGiveTheBareMask) {
  f2()->cbWarnIfLessInfo->setChecked(false);
  Add({Tone("a.wav")});
  Convert();
  EXPECT_EQ(OutFiles(), QStringList({" - .wav"}));
}

// Entry 3 has an artist column but no title, which is enough for the warning. It is then named
// after its source, while the two complete entries follow the mask.
TEST_F(Batch, TheWarningNamesTheEntryAndFallsBackToTheSourceName) {
  Add({Tone("one.wav"), Tone("two.wav"), Tone("three.wav")});
  for (int row : {1, 2}) {
    f1()->SetCell(1, row, "Art");
    f1()->SetCell(2, row, QStringLiteral("T%1").arg(row));
  }
  f1()->SetCell(1, 3, "Art");
  Convert();
  EXPECT_EQ(OutFiles(), QStringList({"Art - T1.wav", "Art - T2.wav", "three.wav"}));
  ASSERT_EQ(sp().messages.size(), 2u);
  EXPECT_EQ(sp().messages[0].text,
            "Titel Nr 3 hat anscheinend wenige oder keine Tag-Angabe.\r"
            "Die Datei wird nach der Quelldatei benannt...");
  EXPECT_EQ(sp().messages[0].caption, "Information");
  EXPECT_EQ(sp().messages[0].icon, MessageIcon::Information);
  EXPECT_GE(sp().restoreRequests, 1);
}

// Only the last extension is exchanged, so "song.live" stays whole.
TEST_F(Batch, SourceNamingKeepsInnerDots) {
  f2()->rbNamingNoChange->setChecked(true);
  Add({Tone("song.live.wav")});
  Convert();
  EXPECT_EQ(OutFiles(), QStringList({"song.live.wav"}));
}

TEST_F(Batch, OutputFolderWithOrWithoutSeparatorAndBesideTheSource) {
  Add({Tone("x.wav")});
  f1()->SetCell(1, 1, "A");
  f1()->SetCell(2, 1, "B");
  // The fixture sets the folder without a slash; here it ends in one and must lead to the same
  // place.
  f1()->OutDir->setText(out_ + "/");
  Convert();
  EXPECT_EQ(OutFiles(), QStringList({"A - B.wav"}));

  MakeDir("src");
  Add({Tone("src/y.wav")});
  f1()->SetCell(1, 1, "C");
  f1()->SetCell(2, 1, "D");
  // This text stands for the folder of each source, so the output lands in src and not in out.
  f1()->OutDir->setText("[Eingabeverzeichnis]");
  Convert();
  EXPECT_TRUE(QFile::exists(Path("src/C - D.wav")));
}

TEST_F(Batch, CreatesOneMissingFolderLevelButNotTwo) {
  Add({Tone("x.wav")});
  f1()->SetCell(1, 1, "A");
  f1()->SetCell(2, 1, "B");
  f1()->OutDir->setText(Path("new"));
  Convert();
  EXPECT_TRUE(QFile::exists(Path("new/A - B.wav")));

  // Two targets that are refused: a folder whose parent is missing as well, and an empty text.
  for (const QString& bad : {Path("deep/er"), QString()}) {
    sp().messages.clear();
    Add({Tone("x.wav")});
    f1()->OutDir->setText(bad);
    Convert();
    ASSERT_EQ(sp().messages.size(), 1u);
    EXPECT_EQ(sp().messages[0].text, "Pfad ist ungültig");
    EXPECT_EQ(sp().messages[0].caption, "Fehler");
    EXPECT_EQ(sp().messages[0].icon, MessageIcon::Question);
    EXPECT_EQ(f1()->FileList->count(), 1) << "the list stays";
    EXPECT_TRUE(f1()->GroupBox1->isEnabled());
    EXPECT_TRUE(f1()->BitBtn1->isEnabled());
    // The refused path must not leave its upper level behind.
    EXPECT_FALSE(QDir(Path("deep")).exists());
    // The refused entry is still listed; without clearing it, the next round would count two.
    f1()->BitBtn8->click();
  }
}

// Cancels while entry 1 is held in mid-conversion: the finished output stays, the partial one is
// deleted, and the third entry is not begun.
TEST_F(Batch, CancelDuringTheSecondOfThreeDeletesItsOutputAndSkipsTheRest) {
  f2()->rbNamingNoChange->setChecked(true);
  Add({Tone("one.wav", 1), Tone("two.wav", 1), Tone("three.wav", 1)});
  bool clicked = false;
  QString title, status;
  gate_.Arm(1, BytesOf(0.2));
  sp().onProcessEvents = [&] {
    // The overall bar counts 100 for each file, so above 110 the first is complete and the second
    // is shown more than 10 % in. The flag keeps later turns from clicking again.
    if (gate_.Reached() && !clicked && f1()->ProgressBar2->value() > 110) {
      clicked = true;
      EXPECT_FALSE(f1()->GroupBox1->isEnabled());
      EXPECT_TRUE(f1()->BitBtn2->isEnabled());
      f1()->BitBtn2->click();
      title = sp().ApplicationTitle();
      status = f1()->Label3->text();
      // Released after the click, so the conversion goes on with the request already made.
      gate_.Release();
    }
  };
  QString statusAtCancel;
  // Read while the cancel box appears, because the status at the end of the batch need not be the
  // same.
  sp().onMessage = [&](const ScriptedPlatform::Message& m) {
    if (m.caption == "Abbruch") statusAtCancel = f1()->Label3->text();
  };
  Convert();
  ASSERT_TRUE(clicked);
  EXPECT_EQ(OutFiles(), QStringList({"one.wav"}));
  ASSERT_EQ(sp().messages.size(), 2u);
  EXPECT_EQ(sp().messages[0].text,
            "Aktion wurde Abbgebrochen. Unvollständige Datei \r\"two.wav\"\rwurde gelöscht.");
  EXPECT_EQ(sp().messages[0].caption, "Abbruch");
  EXPECT_EQ(sp().messages[0].icon, MessageIcon::Information);
  EXPECT_EQ(statusAtCancel, "Abbgebrochen");
  EXPECT_EQ(sp().messages[1].text, kDone);
  // One mark each for the finished and the cancelled entry, none for the one that was not begun.
  EXPECT_EQ(marks_.size(), 2);
  EXPECT_EQ(f1()->ProgressBar1->value(), 0);
  EXPECT_EQ(f1()->ProgressBar2->value(), 0);
  EXPECT_FALSE(f1()->CancelRequested);
  // The list is emptied after a cancel too; only failed entries stay.
  EXPECT_EQ(f1()->FileList->count(), 0);
  EXPECT_TRUE(title.startsWith("Sonvia - ")) << title.toStdString();
}

// One source is converted, one fails and one is cancelled; only the first may be deleted.
TEST_F(Batch, DeleteAfterConvertingRemovesOnlyConvertedSources) {
  f2()->cbDeleteAfterConverting->setChecked(true);
  f2()->rbNamingNoChange->setChecked(true);
  const QString good = Tone("good.wav", 1), bad = Path("bad.aif"), cut = Tone("cut.wav", 1);
  WriteFile(bad, "not audio");
  Add({good, bad, cut});
  // Holds the third entry at its first block, so the cancel falls into its conversion.
  gate_.Arm(2, 1);
  sp().onProcessEvents = [&] {
    if (gate_.Reached()) {
      f1()->BitBtn2->click();
      gate_.Release();
    }
  };
  Convert();
  EXPECT_FALSE(QFile::exists(good));
  EXPECT_TRUE(QFile::exists(bad));
  EXPECT_TRUE(QFile::exists(cut));
  // The cancelled entry is marked [DONE] as well, so the mark alone does not tell that a source
  // was converted.
  EXPECT_EQ(marks_, QStringList({" [DONE] " + good, " [ERROR] " + bad, " [DONE] " + cut}));
}

// Three unreadable files around a good one: the good one leaves the list, the others stay with
// their table rows and are named in the closing message.
TEST_F(Batch, FailedEntriesAreNamedAndStayWithTheirRowsTheOthersLeave) {
  f2()->rbNamingNoChange->setChecked(true);
  WriteFile(Path("a.aif"), "x");
  WriteFile(Path("noext"), "x");
  WriteFile(Path("c.m4a"), "x");
  Add({Path("a.aif"), Tone("good.wav"), Path("noext"), Path("c.m4a")});
  // Entry 2 is row 3. The edit shows later whether the row has moved along with its entry.
  f1()->SetCell(2, 3, "edited");
  Convert();
  EXPECT_EQ(OutFiles(), QStringList({"good.wav"}));
  EXPECT_EQ(marks_.size(), 4);
  EXPECT_EQ(marks_.filter(" [ERROR] ").size(), 3);
  // The failed entries stay, unmarked, with their own rows; the converted one left.
  EXPECT_EQ(Entries(), QStringList({Path("a.aif"), Path("noext"), Path("c.m4a")}));
  // With good.wav gone, "noext" has moved from row 3 to row 2 and brought its edited cell along.
  EXPECT_EQ(f1()->Cell(0, 2), "noext");
  EXPECT_EQ(f1()->Cell(2, 2), "edited");
  EXPECT_EQ(f1()->DataRowCount(), 3);
  ASSERT_EQ(sp().messages.size(), 1u);
  const QStringList lines = sp().messages[0].text.split('\r');
  // The heading and one line for each of the three failed files.
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[0], "Vorgang beendet. 3 von 4 Dateien konnten nicht konvertiert werden:");
  EXPECT_TRUE(lines[1].startsWith("a.aif")) << lines[1].toStdString();
  EXPECT_TRUE(lines[2].startsWith("noext"));
  EXPECT_TRUE(lines[3].startsWith("c.m4a"));
  EXPECT_EQ(sp().messages[0].caption, "Fertig");
  EXPECT_EQ(sp().messages[0].icon, MessageIcon::Warning);
  EXPECT_EQ(f1()->Label3->text(), "Es ist ein Fehler aufgetreten!");

  // Converted again, they fail again; more than ten are cut short in the message.
  sp().messages.clear();
  // Nine new files join the three left over, which makes twelve failures.
  QStringList many;
  for (int i = 0; i < 9; ++i) {
    many << Path(QStringLiteral("x%1.aif").arg(i));
    WriteFile(many.back(), "x");
  }
  Add(many);
  Convert();
  ASSERT_EQ(sp().messages.size(), 1u);
  const QStringList more = sp().messages[0].text.split('\r');
  // The heading, ten names and the line for the rest, 12 - 10 = 2.
  ASSERT_EQ(more.size(), 12);
  EXPECT_EQ(more[0], "Vorgang beendet. 12 von 12 Dateien konnten nicht konvertiert werden:");
  EXPECT_EQ(more[11], "… und 2 weitere");
  EXPECT_EQ(f1()->FileList->count(), 12);
}

// Damaged files of several formats must end as failed entries, with no output left behind and the
// sources still there.
TEST_F(Batch, BrokenRealFilesGiveACleanError) {
  const QStringList broken = {"broken-segfault.wav", "broken-zerodiv.ape", "broken-segfault.mpc",
                              "broken-empty-0byte.mp3"};
  QStringList paths;
  for (const QString& name : broken) {
    paths << Path(name);
    ASSERT_TRUE(QFile::copy(QStringLiteral(SONVIA_TESTDATA_DIR "/app/") + name, paths.back()));
  }
  f2()->rbNamingNoChange->setChecked(true);
  Add(paths);
  Convert();
  // Counting first makes sure that the loop below has a mark for each file to look at.
  ASSERT_EQ(marks_.size(), broken.size());
  for (const QString& m : marks_)
    EXPECT_TRUE(m.startsWith(" [ERROR] ")) << m.toStdString();
  EXPECT_TRUE(OutFiles().isEmpty());
  for (const QString& p : paths)
    EXPECT_TRUE(QFile::exists(p));
}

// A source that ends early must count as failed. Deleting after converting is switched on, so a
// batch that took it for a success would also remove the source.
TEST_F(Batch, ASourceCutShortFailsInsteadOfGivingAShortOutput) {
  f2()->rbNamingNoChange->setChecked(true);
  f2()->cbDeleteAfterConverting->setChecked(true);
  const QString source = Path("cut.flac");
  MakeTone(source, 3, 44100, 2, {"-c:a", "flac"});
  QFile file(source);
  // Keeps the first 60 % of the file, so that the data runs out part way through the tone.
  ASSERT_TRUE(file.resize(file.size() * 6 / 10));
  // Index 1 is WAV, the fixture's choice; index 0 repeats the test with another output format.
  for (int format : {1, 0}) {
    SCOPED_TRACE(format);
    marks_.clear();
    // The failed entry of the round before is still listed and would be converted a second time.
    f1()->BitBtn8->click();
    Add({source});
    f1()->cbFormat->setCurrentIndex(format);
    Convert();
    EXPECT_EQ(marks_, QStringList({" [ERROR] " + source}));
    EXPECT_TRUE(QFile::exists(source));
    EXPECT_TRUE(OutFiles().isEmpty());
  }
}

// Reads the progress texts at known points: each file is held past its middle until the window
// title shows the matching value.
TEST_F(Batch, ProgressTextsFollowTheConversions) {
  f2()->rbNamingNoChange->setChecked(true);
  Add({Tone("a.wav", 1), Tone("b.wav", 1)});
  QStringList titles, statuses, captions;
  // Each file is held half-way until the window has shown it there.
  int held = 0;
  gate_.Arm(0, BytesOf(0.5));
  sp().onProcessEvents = [&] {
    titles << sp().ApplicationTitle();
    captions << f1()->windowTitle();
    statuses << f1()->Label3->text();
    // Held at the first block boundary past half-way: 92160 of 176400 bytes, 52 %.
    const QString expected = held == 0 ? "Sonvia - 26%" : "Sonvia - 76%";
    // The overall share is the mean of the two files: (52 + 0) / 2 = 26 and (100 + 52) / 2 = 76.
    // Since the gate opens only when the title shows this value, the texts of that moment are
    // already in the lists above.
    if (gate_.Reached() && sp().ApplicationTitle() == expected) {
      gate_.Release();
      // Armed for the second file once the first has been let go; nothing is armed after the
      // second.
      if (++held == 1) gate_.Arm(1, BytesOf(0.5));
    }
  };
  Convert();
  EXPECT_EQ(held, 2);
  QRegularExpression status(R"(^Fortschritt: Aktuelle Datei: (\d+)% \| Gesamt: (\d+)%$)");
  int lastOverall = -1;
  for (const QString& s : statuses) {
    // Turns outside a conversion show other status texts, which carry no numbers.
    if (!s.startsWith("Fortschritt")) continue;
    auto m = status.match(s);
    ASSERT_TRUE(m.hasMatch()) << s.toStdString();
    // The overall share may stand still from one turn to the next, but must not fall.
    EXPECT_GE(m.captured(2).toInt(), lastOverall);
    lastOverall = m.captured(2).toInt();
  }
  EXPECT_TRUE(statuses.contains("Fortschritt: Aktuelle Datei: 52% | Gesamt: 26%"));
  EXPECT_TRUE(statuses.contains("Fortschritt: Aktuelle Datei: 52% | Gesamt: 76%"));
  // The main window's own title shows the progress during the batch, its caption after it.
  EXPECT_TRUE(captions.contains("Sonvia - 76%"));
  EXPECT_EQ(f1()->windowTitle(), "Sonvia - Quellbach 2006 - v 1.0");
  EXPECT_EQ(sp().ApplicationTitle(), "Sonvia");
  // The WAV writer leaves the bars at the last block's values.
  EXPECT_GE(f1()->ProgressBar2->value(), 195);
}

// Source and output would be the same file here. The entry has to fail with the source unchanged
// byte for byte, even with deleting switched on.
TEST_F(Batch, AnOutputOverItsOwnSourceIsRefused) {
  f2()->rbNamingNoChange->setChecked(true);
  f1()->OutDir->setText("[Eingabeverzeichnis]");
  const QString source = Tone("same.wav");
  const QByteArray before = ReadFile(source);
  f2()->cbDeleteAfterConverting->setChecked(true);
  f1()->CancelRequested = true;  // pressed while idle
  Add({source});
  // Set again, so that both the adding and the batch start with an old request. Neither may take
  // it for a new one: the entry has to be added and has to fail, not end as cancelled.
  f1()->CancelRequested = true;
  Convert();
  EXPECT_EQ(marks_, QStringList({" [ERROR] " + source}));
  EXPECT_EQ(ReadFile(source), before);
  ASSERT_EQ(MessageTexts().size(), 1);
  EXPECT_TRUE(MessageTexts()[0].startsWith("Vorgang beendet. 1 von 1 Dateien"));
}

// The mask holds no tag, so three entries want the same name. They count up in list order, and the
// unrelated old.wav stays.
TEST_F(Batch, EqualNamesInOneBatchCountUpInsteadOfReplacing) {
  f2()->NamingMask->setText("fest");
  f2()->cbWarnIfLessInfo->setChecked(false);
  WriteFile(out_ + "/old.wav", "old");
  Add({Tone("a.wav"), Tone("b.wav", 0.5), Tone("c.wav")});
  Convert();
  EXPECT_EQ(OutFiles(), QStringList({"fest (2).wav", "fest (3).wav", "fest.wav", "old.wav"}));
  // b.wav is the longer tone, so the larger file shows that the second entry got "(2)".
  EXPECT_GT(ReadFile(out_ + "/fest (2).wav").size(), ReadFile(out_ + "/fest.wav").size());
}

// Counting up is for names given within one batch; a file from before is replaced.
TEST_F(Batch, AFileThatExistedBeforeIsReplaced) {
  f2()->rbNamingNoChange->setChecked(true);
  WriteFile(out_ + "/a.wav", QByteArray(300000, 'z'));
  Add({Tone("a.wav")});
  Convert();
  WavInfo w = ReadWav(out_ + "/a.wav");
  ASSERT_TRUE(w.ok);
  // The old file has 300000 bytes and the new one about 53000, so a tail left from the old one
  // would show in the size.
  EXPECT_EQ(w.fileSize, 44 + static_cast<qint64>(w.dataSize));
}

// A file size limit stands in for the full disk: two seconds need 352800 bytes, far more than the
// 100000 allowed.
TEST_F(Batch, AFullDiskFailsTheEntryAndRemovesThePartialOutput) {
  f2()->rbNamingNoChange->setChecked(true);
  f2()->cbDeleteAfterConverting->setChecked(true);
  const QString source = Tone("big.wav", 2);
  Add({source});
  {
    // The limit ends with this block, before the checks below.
    const FileSizeLimit limit(100000);
    Convert();
  }
  EXPECT_EQ(marks_, QStringList({" [ERROR] " + source}));
  EXPECT_TRUE(OutFiles().isEmpty());
  EXPECT_TRUE(QFile::exists(source));
}

// An output that cannot be created ends the whole batch, unlike a source that cannot be read: the
// second entry is not tried, and both stay listed.
TEST_F(Batch, AnUncreatableOutputStopsTheBatchWithTheErrorBox) {
  f2()->rbNamingNoChange->setChecked(true);
  const QString first = Tone("first.wav"), second = Tone("second.wav");
  MakeDir("out/first.wav");  // a folder where the file should go
  Add({first, second});
  Convert();
  ASSERT_EQ(sp().messages.size(), 1u);
  EXPECT_EQ(sp().messages[0].text,
            "Die Datei \"" + out_ + "/first.wav\" kann nicht erstellt werden. Ist ein Verzeichnis");
  EXPECT_EQ(sp().messages[0].caption, sp().ApplicationTitle());
  EXPECT_EQ(Entries(), QStringList({first, second})) << "list and marks stay";
  EXPECT_FALSE(QFile::exists(out_ + "/second.wav"));
  EXPECT_TRUE(f1()->GroupBox1->isEnabled());
  EXPECT_TRUE(f1()->BitBtn1->isEnabled());
}

// What stands under the final name is named for what it is.
TEST_F(Batch, AFifoOrADanglingLinkUnderTheFinalNameIsNamedInTheErrorBox) {
  f2()->rbNamingNoChange->setChecked(true);
  const QString source = Tone("first.wav");
  const std::pair<QString, QString> kCases[] = {
      {QStringLiteral("fifo"), QStringLiteral("Ist eine benannte Pipe (FIFO)")},
      {QStringLiteral("link"),
       QStringLiteral("Ist eine symbolische Verknüpfung, deren Ziel fehlt")}};
  for (const auto& [kind, reason] : kCases) {
    SCOPED_TRACE(kind.toStdString());
    const QString target = out_ + "/first.wav";
    // Clears the name for the link, since the FIFO of the first round still holds it.
    QFile::remove(target);
    if (kind == QLatin1String("fifo")) {
      ASSERT_EQ(::mkfifo(target.toUtf8().constData(), 0600), 0);
    } else {
      // gone.wav does not exist, so the link leads nowhere.
      ASSERT_TRUE(QFile::link(out_ + "/gone.wav", target));
    }
    sp().messages.clear();
    // The entry stays listed after the error box, so it is cleared before the next round adds it
    // again.
    f1()->BitBtn8->click();
    Add({source});
    Convert();
    ASSERT_EQ(sp().messages.size(), 1u);
    EXPECT_EQ(sp().messages[0].text,
              "Die Datei \"" + target + "\" kann nicht erstellt werden. " + reason);
  }
}

// Closing ends the program: no box waits for an answer.
TEST_F(Batch, ExitDuringABatchEndsItAsCancelledThenClosesWithoutAWord) {
  f2()->rbNamingNoChange->setChecked(true);
  Add({Tone("a.wav", 1), Tone("b.wav", 1)});
  gate_.Arm(0, 1);  // the first entry is held at its first block
  bool clicked = false;
  sp().onProcessEvents = [&] {
    if (!clicked && gate_.Reached()) {
      clicked = true;
      // The click comes while the first entry is held, so the window cannot close at once and has
      // to wait for the batch.
      f1()->BitBtn3->click();
      EXPECT_TRUE(f1()->isVisible()) << "closes only after the batch";
      gate_.Release();
    }
  };
  Convert();
  EXPECT_FALSE(f1()->isVisible());
  // The partial output of the first entry is removed, and the second has left none.
  EXPECT_TRUE(OutFiles().isEmpty());
  EXPECT_TRUE(MessageTexts().isEmpty()) << MessageTexts().join("|").toStdString();
}

// The shutdown request takes the place of the closing message, which would wait for an answer, and
// the window closes.
TEST_F(Batch, ShutdownWhenDoneAsksTheSystemInsteadOfReporting) {
  f2()->rbNamingNoChange->setChecked(true);
  f1()->cbShutdownWhenDone->setChecked(true);
  Add({Tone("a.wav")});
  Convert();
  EXPECT_EQ(sp().shutdownRequests, 1);
  EXPECT_TRUE(sp().messages.empty());
  EXPECT_FALSE(f1()->isVisible());
}

TEST_F(Batch, EnterStartsTheBatch) {
  f2()->rbNamingNoChange->setChecked(true);
  Add({Tone("a.wav")});
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // Sent to the window itself, so the result does not depend on which control has the focus.
  QCoreApplication::sendEvent(f1(), &enter);
  EXPECT_EQ(OutFiles(), QStringList({"a.wav"}));
}

// Without entries there is no batch, and so no closing message either.
TEST_F(Batch, AnEmptyListDoesNothing) {
  Convert();
  EXPECT_TRUE(sp().messages.empty());
}

}  // namespace
}  // namespace sonvia::test
