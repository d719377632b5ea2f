/*
 * Runs batches with several conversions at once, or with an encoder that hangs, and checks the
 * marks, outputs, sources and messages that remain. Two hooks steer them: afterBlockForTests runs
 * on a conversion's thread and may hold or slow it, while onProcessEvents runs during the batch on
 * the side of the window and may click, close or release. Both must be set before
 * BitBtn1->click(), which returns only when the batch is over, so the checks simply follow it.
 * State touched by both sides needs a lock or an atomic.
 */
#include <signal.h>

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "BatchFixture.h"
#include "CloseOnSignals.h"
#include "StubEncoder.h"
#include "TForm2.h"

namespace sonvia::test {
namespace {

// Holds the first `count` entries at their first block until all of them are there (so they
// provably ran at the same time), and then until released.
class Meeting {
 public:
  explicit Meeting(int count) : count_(count) {}
  // Called on the conversions' threads. Entries numbered count_ or higher pass straight through,
  // and so does an entry that was here before, so each is held once at most.
  void OnBlock(int entry) {
    std::unique_lock lock(mutex_);
    if (entry >= count_ || seen_.contains(entry)) return;
    seen_.insert(entry);
    changed_.notify_all();
    // The wait gives up the lock, so others can enter and AllThere() can look. After 30 seconds a
    // thread goes on unreleased: a meeting that never fills up then fails the test instead of
    // hanging it.
    changed_.wait_for(lock, std::chrono::seconds(30), [this] { return released_; });
  }
  // Polled from onProcessEvents, which must not block, or the window's side of the batch would
  // stand still.
  bool AllThere() const {
    const std::lock_guard lock(mutex_);
    return static_cast<int>(seen_.size()) == count_;
  }
  void Release() {
    // Setting the flag under the lock keeps a thread from missing the wake-up between testing
    // released_ and going to sleep. Threads that arrive later see the flag and do not wait.
    const std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  const int count_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::set<int> seen_;
  bool released_ = false;
};

class ParallelBatch : public BatchTestBase {
 protected:
  void SetUp() override {
    BatchTestBase::SetUp();
    // Has to follow the base SetUp(), after which f2() is usable. Tests that need another number
    // of jobs set it again.
    f2()->seParallelJobs->setValue(4);
  }
};

TEST_F(ParallelBatch, FourAtOnceMarkEveryEntryDeleteJustTheConvertedAndKeepNamesApart) {
  f2()->cbDeleteAfterConverting->setChecked(true);
  // A mask without any tag gives all eight entries the same wanted name, so they compete for
  // "fest.wav" and its numbered variants.
  f2()->NamingMask->setText("fest");
  f2()->cbWarnIfLessInfo->setChecked(false);
  QStringList sources;
  for (int i = 0; i < 8; ++i) {
    if (i == 2 || i == 5) {
      sources << Path(QStringLiteral("broken%1.wav").arg(i));
      WriteFile(sources.back(), "RIFF nothing");
    } else {
      // Each good source has its own length, from 0.5 s for entry 0 to 1.2 s for entry 7; the size
      // check at the end depends on that.
      sources << Tone(QStringLiteral("t%1.wav").arg(i), 0.5 + 0.1 * i);
    }
  }
  Add(sources);
  Meeting meeting(4);
  bool met = false;
  sp().onProcessEvents = [&] {
    if (!met && meeting.AllThere()) {
      met = true;
      meeting.Release();
    }
  };
  // The broken entries never pull a block: the first four good ones (0, 1, 3, 4) meet.
  f1()->afterBlockForTests = [&](int entry, std::uint64_t) {
    // Turns entry numbers into the seats 0 to 3 that Meeting(4) accepts. Entry 4 takes seat 3;
    // passed on as 4 it would not be held. Entries 6 and 7 have no seat and never wait.
    static const std::map<int, int> kSeat = {{0, 0}, {1, 1}, {3, 2}, {4, 3}};
    if (kSeat.contains(entry)) meeting.OnBlock(kSeat.at(entry));
  };
  f1()->BitBtn1->click();
  EXPECT_TRUE(met) << "four conversions ran at the same time";
  ASSERT_EQ(marks_.size(), 8) << marks_.join('\n').toStdString();
  for (int i = 0; i < 8; ++i) {
    const bool broken = i == 2 || i == 5;
    EXPECT_TRUE(marks_.contains((broken ? " [ERROR] " : " [DONE] ") + sources[i])) << i;
    EXPECT_EQ(QFile::exists(sources[i]), broken) << i;
  }
  // Which names the failed entries left free depends on when they failed; never one twice.
  const QStringList outputs = OutFiles();
  ASSERT_EQ(outputs.size(), 6) << outputs.join(' ').toStdString();
  EXPECT_TRUE(outputs.contains("fest.wav"));
  for (const QString& o : outputs)
    EXPECT_TRUE(o == "fest.wav" ||
                QRegularExpression(R"(^fest \([2-8]\)\.wav$)").match(o).hasMatch())
        << o.toStdString();
  // The sources differ in length, so six different sizes mean that no two conversions wrote the
  // same sound or mixed up their outputs.
  std::set<qint64> sizes;
  for (const QString& o : outputs)
    sizes.insert(QFileInfo(out_ + "/" + o).size());
  EXPECT_EQ(sizes.size(), 6u) << "every output is another source's";
  EXPECT_EQ(f1()->FileList->count(), 2) << "the failed entries stay";
}

TEST_F(ParallelBatch, CancelWithFourRunningRemovesTheirPartialOutputsAndNamesEach) {
  f2()->cbDeleteAfterConverting->setChecked(true);
  f2()->rbNamingNoChange->setChecked(true);
  QStringList sources;
  for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav", "f.wav"})
    sources << Tone(name, 1);
  Add(sources);
  Meeting meeting(4);
  f1()->afterBlockForTests = [&](int entry, std::uint64_t) { meeting.OnBlock(entry); };
  bool clicked = false;
  sp().onProcessEvents = [&] {
    if (!clicked && meeting.AllThere()) {
      clicked = true;
      // Cancel comes before Release(): all four are still held at their first block when it is
      // requested, so none can finish first.
      f1()->BitBtn2->click();
      meeting.Release();
    }
  };
  f1()->BitBtn1->click();
  ASSERT_TRUE(clicked);
  EXPECT_TRUE(OutFiles().isEmpty()) << OutFiles().join(' ').toStdString();
  for (const QString& s : sources)
    EXPECT_TRUE(QFile::exists(s));
  ASSERT_EQ(sp().messages.size(), 2u);
  const ScriptedPlatform::Message& cancel = sp().messages[0];
  EXPECT_EQ(cancel.caption, "Abbruch");
  EXPECT_EQ(cancel.icon, MessageIcon::Information);
  // One opening line, four file names and one closing line make six.
  QStringList lines = cancel.text.split('\r');
  ASSERT_EQ(lines.size(), 6) << cancel.text.toStdString();
  EXPECT_EQ(lines.takeFirst(), "Aktion wurde Abbgebrochen. Unvollständige Datei ");
  EXPECT_EQ(lines.takeLast(), "wurde gelöscht.");
  // Sorted because the order of the names in the box is not part of what is checked here.
  lines.sort();
  EXPECT_EQ(lines, QStringList({"\"a.wav\"", "\"b.wav\"", "\"c.wav\"", "\"d.wav\""}));
  EXPECT_EQ(sp().messages[1].text, "Vorgang erfolgreich beendet.");
  EXPECT_EQ(marks_.size(), 4) << "the last two never started";
  // The list is emptied even though every source file is still on disk.
  EXPECT_EQ(f1()->FileList->count(), 0);
}

class HangingEncoder : public ParallelBatch {
 protected:
  void SetUp() override {
    ParallelBatch::SetUp();
    // The stub must be in place before a batch looks for lame, which format 0 (MP3) uses.
    stubs_.AddHanging("lame");
    f1()->cbFormat->setCurrentIndex(0);
    f2()->rbNamingNoChange->setChecked(true);
    f2()->cbDeleteAfterConverting->setChecked(true);
    // Thirty seconds of sound are far more than an encoder that reads nothing can take in, so the
    // conversion is sure to get stuck.
    source_ = Tone("long.wav", 30);
    Add({source_});
  }
  // True once the stub runs and the conversion is stuck writing into it.
  bool Stuck() { return stubs_.Pid("lame") > 0 && f1()->ProgressBar1->value() > 0; }
  void ExpectNothingLeft() {
    const int pid = stubs_.Pid("lame");
    // Must come before kill(): a pid of 0 would address the test's own process group.
    ASSERT_GT(pid, 0);
    // Signal 0 is not delivered; it only asks whether the process exists, and a result other than
    // 0 means that it is gone.
    EXPECT_NE(::kill(pid, 0), 0) << "the encoder was ended";
    EXPECT_TRUE(OutFiles().isEmpty()) << OutFiles().join(' ').toStdString();
    EXPECT_TRUE(QFile::exists(source_));
  }
  StubEncoders stubs_;
  QString source_;
};

TEST_F(HangingEncoder, CancelEndsItWhileTheWindowAnswers) {
  int answered = 0;
  bool clicked = false;
  sp().onProcessEvents = [&] {
    if (!Stuck() || clicked) return;
    // The window still handles what is posted to it: a timer of its own presses "Abbrechen".
    if (++answered == 1) {
      QTimer::singleShot(0, f1(), [&] {
        clicked = true;
        f1()->BitBtn2->click();
      });
    }
  };
  f1()->BitBtn1->click();
  EXPECT_TRUE(clicked);
  // The cancel box comes first, then the usual end message.
  ASSERT_EQ(sp().messages.size(), 2u);
  EXPECT_EQ(sp().messages[0].caption, "Abbruch");
  EXPECT_TRUE(sp().messages[0].text.endsWith("\r\"long.mp3\"\rwurde gelöscht."))
      << sp().messages[0].text.toStdString();
  ExpectNothingLeft();
}

// Closing ends the program at once: no box waits for an answer, nothing is left behind.
TEST_F(HangingEncoder, ClosingTheWindowEndsItWithNothingLeftBehind) {
  bool closed = false;
  QElapsedTimer sinceClose;
  sp().onProcessEvents = [&] {
    if (Stuck() && !closed) {
      // Set before close(), so that the hook does not close a second time if it runs again.
      closed = true;
      sinceClose.start();
      f1()->close();
      EXPECT_TRUE(f1()->isVisible()) << "closes once the conversion has ended";
    }
  };
  f1()->BitBtn1->click();
  EXPECT_TRUE(closed);
  EXPECT_FALSE(f1()->isVisible());
  // Measured from close() to the return of the batch, so it covers ending the encoder and cleaning
  // up.
  EXPECT_LT(sinceClose.elapsed(), 5000);
  EXPECT_TRUE(sp().messages.empty());
  ExpectNothingLeft();
}

// SIGTERM, SIGINT and SIGHUP end the window mid-batch as closing it does, with nothing left.
class SignalledWindow : public HangingEncoder, public ::testing::WithParamInterface<int> {};

TEST_P(SignalledWindow, EndsMidBatchWithNothingLeftBehind) {
  // Has to exist before the signal is raised: by default each of the three would end the whole
  // test process.
  const CloseOnSignals closeOnSignals(*f1());
  bool raised = false;
  sp().onProcessEvents = [&] {
    if (Stuck() && !raised) {
      raised = true;
      ::raise(GetParam());
    }
  };
  f1()->BitBtn1->click();
  EXPECT_TRUE(raised);
  EXPECT_FALSE(f1()->isVisible());
  EXPECT_TRUE(sp().messages.empty());
  ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalledWindow, ::testing::Values(SIGTERM, SIGINT, SIGHUP), [](const auto& param) {
      // Gives the cases readable names; GoogleTest accepts only letters, digits and underscores
      // here.
      return std::string(param.param == SIGTERM ? "Term" : param.param == SIGINT ? "Int" : "Hup");
    });

// While a modal window is open (the About window), the batch goes on: entries end, are marked
// and new ones start.
TEST_F(ParallelBatch, AModalWindowDoesNotHoldTheBatch) {
  f2()->seParallelJobs->setValue(2);
  f2()->rbNamingNoChange->setChecked(true);
  QStringList sources;
  for (int i = 0; i < 6; ++i)
    sources << Tone(QStringLiteral("t%1.wav").arg(i), 0.3);
  Add(sources);
  int marksWhileOpen = 0;
  QStringList titlesWhileOpen;
  bool opened = false;
  // Stands in for the dialog's own event loop: it handles events until all six entries are marked
  // or 20 seconds have passed.
  sp().onModal = [&](QDialog&) {
    const int before = static_cast<int>(marks_.size());
    QElapsedTimer open;
    open.start();
    while (marks_.size() < sources.size() && open.elapsed() < 20000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      titlesWhileOpen << sp().ApplicationTitle();
    }
    marksWhileOpen = static_cast<int>(marks_.size()) - before;
  };
  // Slows each block by 20 ms, so the batch is still running when the window opens.
  f1()->afterBlockForTests = [](int, std::uint64_t) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  };
  sp().onProcessEvents = [&] {
    if (!opened && !f1()->CurrentOutputFile.isEmpty()) {
      opened = true;
      f1()->Button2->click();  // "Über ...": modal
    }
  };
  f1()->BitBtn1->click();
  ASSERT_TRUE(opened);
  // With two jobs, at most two entries were running when the window opened. Four marks therefore
  // need at least two that started while it was open.
  EXPECT_GE(marksWhileOpen, 4) << "entries ended and started while the About window was open";
  titlesWhileOpen.removeDuplicates();
  EXPECT_GE(titlesWhileOpen.size(), 2) << "progress kept moving";
  EXPECT_EQ(OutFiles().size(), sources.size());
}

// The end message names the failed entries in list order, whatever order they failed in.
TEST_F(ParallelBatch, TheFailureMessageListsEntriesInListOrder) {
  // Two jobs are needed: with one, entry 1 could not start while entry 0 is held, and the hold
  // would end only by its time limit.
  f2()->seParallelJobs->setValue(2);
  f2()->rbNamingNoChange->setChecked(true);
  // Entry 0 fails at its end (its data is cut short), entry 1 at once; entry 0 is held until
  // entry 1 has been marked.
  const QString late = Tone(QStringLiteral("late.wav"), 5);
  QFile::resize(late, QFileInfo(late).size() / 2);
  const QString early = Path(QStringLiteral("early.wav"));
  WriteFile(early, "RIFF nothing");
  Add({late, early});
  // Written from onProcessEvents and read on a conversion's thread, hence atomic.
  std::atomic<bool> earlyMarked{false};
  f1()->afterBlockForTests = [&](int entry, std::uint64_t) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (entry == 0 && !earlyMarked && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  };
  sp().onProcessEvents = [&] {
    if (marks_.contains(" [ERROR] " + early)) earlyMarked = true;
  };
  f1()->BitBtn1->click();
  ASSERT_TRUE(earlyMarked);
  ASSERT_FALSE(sp().messages.empty());
  const QStringList lines = sp().messages.back().text.split('\r');
  // A heading and one line for each of the two failures.
  ASSERT_EQ(lines.size(), 3) << sp().messages.back().text.toStdString();
  EXPECT_EQ(lines[0], "Vorgang beendet. 2 von 2 Dateien konnten nicht konvertiert werden:");
  EXPECT_TRUE(lines[1].startsWith("late.wav (")) << lines[1].toStdString();
  EXPECT_TRUE(lines[2].startsWith("early.wav (")) << lines[2].toStdString();
}

}  // namespace
}  // namespace sonvia::test
