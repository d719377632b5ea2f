// The same batch cases through both front ends of the core: the window offscreen, and
// sonvia-convert's run loop (in this process, so that the core's test seams reach it).
#include <signal.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <atomic>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <thread>

#include "BatchFixture.h"
#include "CarriedTags.h"
#include "InputWalk.h"
#include "OutputFormats.h"
#include "Report.h"
#include "RunLoop.h"
#include "RunSettings.h"
#include "SignalPipe.h"
#include "TForm2.h"

namespace sonvia::test {
namespace {

namespace fs = std::filesystem;
namespace cv = sonvia::convert;

enum class Front { Window, Command };

// What a run came to, as the front end told it.
struct Outcome {
  std::vector<std::string> failedReasons;  // "file name: reason", as reported
  int total = 0;                           // entries the summary counts
  int converted = 0;
  QString endMessage;  // the window's last message box
  int exitStatus = 0;  // sonvia-convert's
  std::vector<std::string> notes;
};

// How a case sets up its run.
struct RunSetup {
  cv::OutputFormat format = cv::OutputFormat::Wav;
  int jobs = 1;
  bool deleteSource = false;
  bool byMask = false;
  std::function<void(cv::BatchOptions&)> adjust;
  std::function<bool()> cancelWhen;  // the user cancels (Ctrl+C) once this holds
};

// The command line's report, recorded.
class RecordingReport : public cli::Report {
 public:
  explicit RecordingReport(Outcome& o) : o_(o) {}
  void Planned(const cli::EntryInfo&, const std::string&) override {}
  void Started(const cli::EntryInfo&) override {}
  void Progress(const cli::ProgressSnapshot&) override {}
  void Converted(const cli::EntryInfo&, double, const TagReport&) override {}
  void Skipped(const cli::EntryInfo&) override {}
  void Failed(const cli::EntryInfo& e, const std::string& reason) override {
    o_.failedReasons.push_back(fs::path(e.source).filename().string() + ": " + reason);
  }
  void Cancelled(const cli::EntryInfo&, bool) override {}
  void Note(const cli::EntryInfo&, const std::string& text) override { o_.notes.push_back(text); }
  void Finished(const cli::Totals& t, int, int) override {
    o_.total = t.total;
    o_.converted = t.converted;
  }

 private:
  Outcome& o_;
};

class FrontEnds : public BatchTestBase, public ::testing::WithParamInterface<Front> {
 protected:
  Outcome Run(const QStringList& sources, const RunSetup& setup) {
    return GetParam() == Front::Window ? RunWindow(sources, setup) : RunCommand(sources, setup);
  }

  Outcome RunWindow(const QStringList& sources, const RunSetup& setup) {
    f1()->cbFormat->setCurrentIndex(cv::FormatInfo(setup.format).listIndex);
    f2()->seParallelJobs->setValue(setup.jobs);
    f2()->cbDeleteAfterConverting->setChecked(setup.deleteSource);
    (setup.byMask ? f2()->rbNamingMask : f2()->rbNamingNoChange)->setChecked(true);
    f2()->cbWarnIfLessInfo->setChecked(false);
    f1()->adjustBatchForTests = setup.adjust;
    f1()->FileList->clear();
    f1()->ResetTagGrid();
    Add(sources);
    bool cancelled = false;
    sp().onProcessEvents = [&] {
      if (!cancelled && setup.cancelWhen && setup.cancelWhen()) {
        cancelled = true;
        f1()->BitBtn2->click();
        cancelSent_ = true;
      }
    };
    f1()->BitBtn1->click();
    sp().onProcessEvents = {};
    Outcome o;
    if (!sp().messages.empty()) o.endMessage = sp().messages.back().text;
    for (const QString& line : o.endMessage.split(QLatin1Char('\r')).mid(1))
      o.failedReasons.push_back(line.toStdString());
    return o;
  }

  Outcome RunCommand(const QStringList& sources, const RunSetup& setup) {
    cli::RunSettings s;
    s.format = setup.format;
    s.encoder = cv::EncoderSettingsFrom(SettingValues{});
    s.naming = {setup.byMask, "[Interpret] - [Titel]", false};
    s.outDir = out_.toStdString();
    s.jobs = setup.jobs;
    s.deleteSource = setup.deleteSource;
    std::vector<std::string> inputs;
    for (const QString& source : sources)
      inputs.push_back(source.toStdString());
    cli::InputWalk walk(inputs);
    Outcome o;
    RecordingReport report(o);
    cli::SignalPipe signalPipe;
    std::atomic<bool> done{false};
    std::thread watcher([&] {
      while (!done && setup.cancelWhen) {
        if (setup.cancelWhen()) {
          ::kill(::getpid(), SIGINT);
          cancelSent_ = true;
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    cli::RunLoop run(s, walk, report, signalPipe, false, setup.adjust);
    o.exitStatus = run.Run();
    done = true;
    watcher.join();
    // The window lists its failures in list order; the command line as they end. Both name
    // each once.
    return o;
  }

  // A FLAC source tagged artist/title, with a front cover.
  QString TaggedFlac(const QString& name, const QString& artist, const QString& title) {
    const QString cover = Path(QStringLiteral("cover.png"));
    if (!QFile::exists(cover)) {
      EXPECT_EQ(sonvia::test::Run(QStringLiteral("ffmpeg"),
                                  {"-v", "error", "-f", "lavfi", "-i", "color=c=red:s=16x16",
                                   "-frames:v", "1", cover}),
                0);
    }
    const QString path = Path(name);
    QDir().mkpath(QFileInfo(path).path());
    MakeTone(path, 0.4, 44100, 2,
             {"-i", cover, "-map", "0:a", "-map", "1:v", "-c:v", "png", "-disposition:v",
              "attached_pic", "-metadata", "artist=" + artist, "-metadata", "title=" + title});
    return path;
  }
  bool Exists(const QString& relative) const { return QFile::exists(out_ + "/" + relative); }
  // Holds a conversion until the cancel has been sent (at most half a minute).
  void WaitForCancel() const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!cancelSent_ && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  std::atomic<bool> cancelSent_{false};
};

// An output named like the file a later source links to is never written over it, one at a
// time or four at once.
TEST_P(FrontEnds, NoOutputReplacesALaterSourceReachedThroughALink) {
  for (int jobs : {1, 4}) {
    SCOPED_TRACE(jobs);
    QDir(out_).removeRecursively();
    QDir().mkpath(out_);
    const QString first = TaggedFlac(QStringLiteral("L%1/A/a.flac").arg(jobs), "X", "Y");
    MakeTone(out_ + "/X - Y.wav", 0.7, 44100, 2);
    const QByteArray mine = [&] {
      QFile f(out_ + "/X - Y.wav");
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const QString link = Path(QStringLiteral("L%1/z-link.wav").arg(jobs));
    fs::create_symlink((out_ + "/X - Y.wav").toStdString(), link.toStdString());
    RunSetup setup;
    setup.jobs = jobs;
    setup.byMask = true;
    const Outcome o = Run({first, link}, setup);
    QFile after(out_ + "/X - Y.wav");
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), mine) << "the user's file stays as it was";
    ASSERT_EQ(o.failedReasons.size(), 1u);
    EXPECT_EQ(o.failedReasons[0], GetParam() == Front::Window
                                      ? "a.flac (Die Ausgabedatei wäre eine der Quelldateien.)"
                                      : "a.flac: Die Ausgabedatei wäre eine der Quelldateien.");
    sp().messages.clear();
  }
}

// One source twice with "delete after converting": the window converts both entries, each
// output with the cover, and deletes the source once after both; the command line converts a
// source given twice once and says so.
TEST_P(FrontEnds, TheSameSourceTwiceWithDeleteKeepsItUntilEveryEntryHasIt) {
  const QString source = TaggedFlac(QStringLiteral("s.flac"), "A", "B");
  RunSetup setup;
  setup.format = cv::OutputFormat::Ogg;
  setup.deleteSource = true;
  setup.jobs = 2;
  const Outcome o = Run({source, source}, setup);
  EXPECT_FALSE(QFile::exists(source));
  const QStringList expected =
      GetParam() == Front::Window
          ? QStringList{QStringLiteral("s (2).ogg"), QStringLiteral("s.ogg")}
          : QStringList{QStringLiteral("s.ogg")};
  EXPECT_EQ(OutFiles(), expected);
  for (const QString& name : OutFiles()) {
    EXPECT_EQ(ReadCarriedTags((out_ + "/" + name).toStdString()).pictures.size(), 1u)
        << name.toStdString();
  }
  if (GetParam() == Front::Command) {
    ASSERT_EQ(o.notes.size(), 1u);
    EXPECT_EQ(o.notes[0], "Die Datei ist schon einmal angegeben und wird nur einmal konvertiert.");
  }
}

// A cancel while entries have not started: the summary still counts every entry.
TEST_P(FrontEnds, ACancelledSummaryCountsEveryEntry) {
  QFile bad(Path(QStringLiteral("bad.wav")));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("RIFF? nein");
  bad.close();
  const QString slow = Tone(QStringLiteral("slow.wav"), 30);
  QStringList sources = {bad.fileName(), slow};
  for (int i = 0; i < 3; ++i)
    sources << Tone(QStringLiteral("later%1.wav").arg(i));
  std::atomic<bool> slowRunning{false};
  RunSetup setup;
  setup.adjust = [&](cv::BatchOptions& o) {
    o.afterBlock = [&](int entry, std::uint64_t) {
      if (entry == 1) {
        slowRunning = true;
        WaitForCancel();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    };
  };
  setup.cancelWhen = [&] { return slowRunning.load(); };
  const Outcome o = Run(sources, setup);
  if (GetParam() == Front::Window) {
    EXPECT_TRUE(o.endMessage.startsWith(
        QStringLiteral("Vorgang beendet. 1 von 5 Dateien konnten nicht konvertiert werden:")))
        << o.endMessage.toStdString();
  } else {
    EXPECT_EQ(o.total, 5);
    EXPECT_EQ(o.exitStatus, 128 + SIGINT);
  }
  EXPECT_FALSE(Exists(QStringLiteral("slow.wav")));
}

// A conversion that throws and one whose thread cannot start each fail their entry with a
// reason; the batch ends.
TEST_P(FrontEnds, AThrowingConversionAndARefusedThreadFailTheirEntry) {
  const QString a = Tone(QStringLiteral("a.wav"));
  const QString b = Tone(QStringLiteral("b.wav"));
  RunSetup setup;
  setup.adjust = [](cv::BatchOptions& o) {
    o.afterBlock = [](int entry, std::uint64_t) {
      if (entry == 0) throw std::runtime_error("kaputt");
    };
  };
  Outcome o = Run({a, b}, setup);
  ASSERT_EQ(o.failedReasons.size(), 1u);
  EXPECT_NE(o.failedReasons[0].find("kaputt"), std::string::npos);
  EXPECT_TRUE(Exists(QStringLiteral("b.wav")));

  sp().messages.clear();
  QDir(out_).removeRecursively();
  QDir().mkpath(out_);
  setup.adjust = [](cv::BatchOptions& opts) { opts.mayStartThread = [] { return false; }; };
  o = Run({a, b}, setup);
  EXPECT_EQ(o.failedReasons.size(), 2u);
  EXPECT_TRUE(OutFiles().isEmpty());
}

// A cancel during the tag pass: the entry is cancelled and leaves no output.
TEST_P(FrontEnds, ACancelDuringTheTagPassLeavesNoOutput) {
  const QString source = TaggedFlac(QStringLiteral("s.flac"), "A", "B");
  std::atomic<bool> inTagPass{false};
  RunSetup setup;
  setup.format = cv::OutputFormat::Mp3;
  setup.adjust = [&](cv::BatchOptions& o) {
    o.afterWrite = [&](int, const std::stop_token& stop) {
      inTagPass = true;
      // Held until the cancel has reached this conversion.
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!stop.stop_requested() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
  };
  setup.cancelWhen = [&] { return inTagPass.load(); };
  const Outcome o = Run({source}, setup);
  EXPECT_TRUE(OutFiles().isEmpty()) << OutFiles().join(" ").toStdString();
  EXPECT_TRUE(QFile::exists(source));
  if (GetParam() == Front::Command) {
    EXPECT_EQ(o.exitStatus, 128 + SIGINT);
  }
}

INSTANTIATE_TEST_SUITE_P(Both, FrontEnds, ::testing::Values(Front::Window, Front::Command),
                         [](const auto& param) {
                           return param.param == Front::Window ? "Window" : "Command";
                         });

}  // namespace
}  // namespace sonvia::test
