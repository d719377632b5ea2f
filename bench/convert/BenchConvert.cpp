// Converts generated 10-minute sources through the real batch (window offscreen) and through
// the ffmpeg tool (and the encoder programs), and prints audio seconds per wall second.
// "batch" converts fifteen two-minute FLAC sources at once (conversions at once: automatic, and
// then one) against the same fifteen ffmpeg pipelines run side by side with xargs -P.
// "many" converts 1,000 and then 10,000 copies (or the counts given) of a 0.1-second WAV source
// to WAV through the window and through sonvia-convert, and prints files per second and the
// window's longest pause (the time of adding them is not counted).
// Usage: bench_convert [wav|mp3|ogg|aac|batch|all] [minutes] | bench_convert many [COUNT...]
#include <sys/resource.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "BatchTypes.h"
#include "MemoryPools.h"
#include "RadioGroup.h"
#include "ScriptedPlatform.h"
#include "SonviaWindows.h"
#include "TForm1.h"

namespace {

// Times the same conversion in the window and in reference programs, and prints both speeds and
// their ratio. main builds one window, sets its options once and reuses it for all modes, so a
// helper that changes a shared option for its own run can affect the runs after it. Sources are
// made by ffmpeg in a temporary folder, where the outputs go too. Window runs fill the file list
// first and then time a click on BitBtn1, so their figures depend on the click returning only when
// the batch is done.
bool RunShell(const QString& command) {
  return QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command}) == 0;
}

// Wall seconds of work, or -1 when it returns false. The window's runs return true whatever the
// batch did, so for them only the time is known.
double Seconds(const std::function<bool()>& work) {
  QElapsedTimer timer;
  timer.start();
  if (!work()) return -1;
  return timer.nsecsElapsed() / 1e9;
}

// Mixes a 440 Hz tone and noise into 44.1 kHz stereo. The first arg() fills both %1 with the
// seconds (10 minutes give 600), and codec goes in as raw ffmpeg output options, so it can also
// carry a limit such as -t.
QString MakeSource(const QString& dir, const QString& name, int minutes, const QString& codec) {
  const QString path = dir + "/" + name;
  RunShell(QStringLiteral("ffmpeg -v error -y -f lavfi -i 'sine=frequency=440:duration=%1' "
                          "-f lavfi -i 'anoisesrc=d=%1:a=0.05' -filter_complex amerge=inputs=2 "
                          "-ac 2 -ar 44100 %2 '%3'")
               .arg(minutes * 60)
               .arg(codec, path));
  return path;
}

// format is an index into cbFormat; the callers pass 0 for MP3, 1 for WAV, 3 for Ogg and 4 for
// AAC. Adding the file happens before the clock starts.
double ConvertWithSonvia(sonvia::SonviaWindows& w, const QString& source, const QString& out,
                         int format) {
  w.form1->OutDir->setText(out);
  w.form1->cbFormat->setCurrentIndex(format);
  w.form1->AddFiles({source});
  return Seconds([&] {
    w.form1->BitBtn1->click();
    return true;
  });
}

// Best of three runs of each, taken in turns, so that disk flushes and other load weigh less.
std::pair<double, double> BestOfThree(const std::function<double()>& sonvia,
                                      const std::function<double()>& reference) {
  // Larger than any real run, so the first result replaces it.
  double s = 1e9, r = 1e9;
  for (int i = 0; i < 3; ++i) {
    s = std::min(s, sonvia());
    r = std::min(r, reference());
  }
  return {s, r};
}

void Report(const char* what, double audio, std::pair<double, double> times) {
  const double sonvia = times.first, reference = times.second;
  std::printf("%-28s sonvia %7.1f x realtime   reference %7.1f x realtime   ratio %.3f\n", what,
              audio / sonvia, audio / reference, reference / sonvia);
  std::fflush(stdout);
}

// jobs = 0 lets the program choose how many conversions run at once; 1 converts one after another.
// The value stays set in form2 after the call.
double ConvertBatch(sonvia::SonviaWindows& w, const QStringList& sources, const QString& out,
                    int format, int jobs) {
  w.form1->OutDir->setText(out);
  w.form1->cbFormat->setCurrentIndex(format);
  w.form2->seParallelJobs->setValue(jobs);
  w.form1->AddFiles(sources);
  return Seconds([&] {
    w.form1->BitBtn1->click();
    return true;
  });
}

// The sources' pipelines, as many at once as there are cores.
double ReferenceBatch(const QString& listFile, const QString& out, const QString& pipeline) {
  // hardware_concurrency() may return 0 when the number is unknown, and xargs -P 0 would start as
  // many as it can.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return Seconds([&] {
    // OUT becomes a basename call that each inner shell works out for its own source, so OUT.mp3
    // for batch3.flac ends as batch3.flac.mp3 in out. The paths stand unquoted in the pipeline, so
    // they must not contain blanks.
    return RunShell(QStringLiteral("xargs -P %1 -I SRC sh -c '%2' < '%3'")
                        .arg(cores)
                        .arg(QString(pipeline).replace("OUT", out + "/$(basename SRC)"), listFile));
  });
}

// The longest time the window's thread went without handling its events while work ran.
class PauseMeter {
 public:
  // The timer can fire only when the thread gets back to its event loop, so the gap between two
  // ticks shows how long events waited. The 5 ms interval is part of each gap: an idle loop reads
  // about 5 ms, not 0. The connection ends with timer_, so the captured this cannot outlive the
  // meter.
  PauseMeter() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      longest_ = std::max(longest_, sinceTick_.elapsed());
      sinceTick_.start();
    });
  }
  void Start() {
    longest_ = 0;
    sinceTick_.start();
    timer_.start();
  }
  // longest_ changes only in a tick, so 0 means that no tick came at least a millisecond after the
  // one before it.
  qint64 StopMs() {
    timer_.stop();
    return longest_;
  }

 private:
  QTimer timer_;
  QElapsedTimer sinceTick_;
  qint64 longest_ = 0;
};

// Copies of one source in a fresh folder in (emptied first).
QStringList CopiesOf(const QString& one, const QString& in, int count) {
  // QFile::copy does not overwrite, so files left from an earlier round would keep their old
  // content.
  QDir(in).removeRecursively();
  QDir().mkpath(in);
  QStringList sources;
  for (int i = 0; i < count; ++i) {
    sources << in + QStringLiteral("/s%1.wav").arg(i, 6, 10, QLatin1Char('0'));
    QFile::copy(one, sources.back());
  }
  return sources;
}

// One batch of the window into a fresh folder out; seconds, and the longest pause.
std::pair<double, qint64> WindowBatch(sonvia::SonviaWindows& w, const QStringList& sources,
                                      const QString& out, bool deleteSources, bool sync) {
  QDir(out).removeRecursively();
  QDir().mkpath(out);
  w.form1->OutDir->setText(out);
  w.form1->cbFormat->setCurrentIndex(1);
  w.form2->seParallelJobs->setValue(0);
  w.form2->cbDeleteAfterConverting->setChecked(deleteSources);
  // The hook is kept in the window beyond this statement, so sync is captured by value.
  w.form1->adjustBatchForTests = [sync](sonvia::convert::BatchOptions& o) { o.sync = sync; };
  w.form1->AddFiles(sources);
  if (std::getenv("BENCH_MEMORY") != nullptr) {
    // Linux gives ru_maxrss in kilobytes, hence the division by 1024. It is the peak since the
    // process started, not the present use.
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("after adding: %.0f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  }
  // Started after AddFiles, so that adding the files does not count as a pause.
  PauseMeter pauses;
  pauses.Start();
  const double seconds = Seconds([&] {
    w.form1->BitBtn1->click();
    return true;
  });
  const qint64 longest = pauses.StopMs();
  w.form1->adjustBatchForTests = {};
  // The window is shared with later runs that convert one source several times; with the box still
  // checked, the first of them would delete it.
  w.form2->cbDeleteAfterConverting->setChecked(false);
  return {seconds, longest};
}

void RunManyFilesBenchmarks(sonvia::SonviaWindows& w, const QString& dir,
                            const std::vector<int>& counts) {
  // With 0 minutes both generators get duration 0, which ffmpeg takes as endless; -t 0.1 is what
  // ends the file.
  const QString one = MakeSource(dir, "short.wav", 0, "-t 0.1 -c:a pcm_s16le");
  const QString in = dir + QStringLiteral("/many-in");
  const QString out = dir + QStringLiteral("/many-out");
  for (int count : counts) {
    const QStringList sources = CopiesOf(one, in, count);
    // Runs without deleting, because the command line below converts the same files in the same
    // folder.
    const auto [plain, longest] = WindowBatch(w, sources, out, false, true);
    std::printf(
        "%6d short WAV sources -> WAV: window %.2f s (%.0f files/s, longest pause %lld ms)\n",
        count, plain, count / plain, static_cast<long long>(longest));
    std::fflush(stdout);
    // Gives the command line an empty output folder, as WindowBatch does for the window.
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    const double cli = Seconds([&] {
      return RunShell(QStringLiteral("'%1/sonvia-convert' --quiet --keep-names -f wav -j 0 "
                                     "-o '%2' '%3'")
                          .arg(QStringLiteral(SONVIA_BIN_DIR), out, in));
    });
    // A ratio of speeds, so the times are the other way round: 3 s on the command line and 2 s in
    // the window print 1.50.
    std::printf(
        "%6d short WAV sources -> WAV: sonvia-convert %.2f s (%.0f files/s), window / "
        "command line %.2f\n",
        count, cli, count / cli, cli / plain);
    std::fflush(stdout);
    // Both of these runs delete their sources, so each gets new copies; they are made before
    // WindowBatch starts its clock.
    const double deleting = WindowBatch(w, CopiesOf(one, in, count), out, true, true).first;
    const double unsynced = WindowBatch(w, CopiesOf(one, in, count), out, true, false).first;
    std::printf(
        "%6d short WAV sources -> WAV, deleting the sources: window %.2f s (%.0f files/s); "
        "the same without syncing %.2f s (%.0f files/s)\n",
        count, deleting, count / deleting, unsynced, count / unsynced);
    // The peak never falls, so a later count's figure includes the earlier ones. Child processes
    // such as sonvia-convert are not in it.
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory of the window's process so far: %.0f MB\n",
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    std::fflush(stdout);
  }
  QDir(in).removeRecursively();
  QDir(out).removeRecursively();
}

void RunBatchBenchmarks(sonvia::SonviaWindows& w, const QString& dir) {
  const int files = 15;
  const double audio = files * 120.0;
  std::printf("generating %d two-minute FLAC sources...\n", files);
  QStringList sources;
  QString list;
  for (int i = 0; i < files; ++i) {
    sources << MakeSource(dir, QStringLiteral("batch%1.flac").arg(i), 2, "-c:a flac");
    // One path a line, because xargs -I takes a whole line as one source.
    list += sources.back() + "\n";
  }
  const QString listFile = dir + "/sources.txt";
  QFile f(listFile);
  f.open(QIODevice::WriteOnly);
  f.write(list.toUtf8());
  // Closing writes out the buffered list, which xargs opens by name later.
  f.close();
  const QString out = dir + "/batch-out";
  QDir().mkdir(out);
  // format is the index in cbFormat. In pipeline, SRC is filled in by xargs and OUT by
  // ReferenceBatch; OUT stands for the path without the new extension, which the text adds itself.
  struct Kind {
    const char* name;
    int format;
    const char* pipeline;
  };
  const Kind kinds[] = {
      {"MP3 (CBR 128)", 0,
       "ffmpeg -v error -y -i SRC -f wav - | lame --silent -b 128 - OUT.mp3 2>/dev/null"},
      {"Ogg (q 4)", 3,
       "ffmpeg -v error -y -i SRC -f wav - | oggenc -Q -q 4 -o OUT.ogg - 2>/dev/null"},
      {"WAV", 1, "ffmpeg -v error -y -i SRC OUT.wav"},
  };
  for (const Kind& k : kinds) {
    double many = 1e9, one = 1e9, reference = 1e9;
    // Both sides run in each round, so a busy spell of the machine is less likely to hit only one
    // of them.
    for (int run = 0; run < 3; ++run) {
      many = std::min(many, ConvertBatch(w, sources, out, k.format, 0));
      reference = std::min(reference, ReferenceBatch(listFile, out, k.pipeline));
    }
    // Run once, not best of three. With 1800 s of audio, 12 s here and 3 s for many give 150.0 x
    // and a speed-up of 4.00.
    one = ConvertBatch(w, sources, out, k.format, 1);
    std::printf(
        "15 x FLAC -> %-14s sonvia (automatic) %7.1f x realtime   xargs -P %7.1f x "
        "realtime   ratio %.3f   sonvia one at a time %7.1f x realtime   speed-up %.2f\n",
        k.name, audio / many, audio / reference, reference / many, audio / one, one / many);
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  sonvia::convert::LimitMemoryPools();  // as the programs do
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  sonvia::InstallPlatform(std::make_unique<sonvia::ScriptedPlatform>());
  const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("all");
  // In "many" mode argv[2] is the first count; the number read here is then not used, as that mode
  // returns before the long sources are made.
  const int minutes = argc > 2 ? std::atoi(argv[2]) : 10;
  const double audio = minutes * 60.0;
  // Child processes inherit this, so a program in SONVIA_BIN_DIR is found before one of the same
  // name elsewhere, in the reference pipelines too.
  qputenv("PATH", QByteArray(SONVIA_BIN_DIR) + ":" + qgetenv("PATH"));

  // Declared before the window, so the folder outlives it.
  QTemporaryDir dir;
  QDir::setCurrent(dir.path());
  sonvia::SonviaWindows w;
  w.form1->show();
  // These options hold for all the runs below. The helpers change only the output folder, the
  // format, the number of jobs, the delete box and the batch hook.
  w.form2->rbNamingNoChange->setChecked(true);
  w.form2->cbMP3Bitrate->setCurrentIndex(11);
  w.form2->cbMP3Channels->setCurrentIndex(2);
  w.form2->cbMP3Quality->setCurrentIndex(3);  // lame's own default, as in the reference
  w.form2->rgMP3Mode->setItemIndex(0);
  w.form2->cbOGGChannels->setCurrentIndex(1);
  w.form2->JvxSlider2->setValue(40);
  w.form2->rgAACMode->setItemIndex(1);
  w.form2->cbAACAverageBitrate->setCurrentIndex(11);
  w.form2->cbAACOutFormat->setCurrentIndex(2);
  w.form2->seParallelJobs->setValue(1);

  if (mode == "batch" || mode == "all") RunBatchBenchmarks(w, dir.path());
  if (mode == "many" || mode == "all") {
    std::vector<int> counts;
    for (int i = 2; i < argc; ++i)
      counts.push_back(std::atoi(argv[i]));
    if (counts.empty()) counts = {1000, 10000};
    RunManyFilesBenchmarks(w, dir.path(), counts);
  }
  // These two modes need no long sources; "all" goes on to the single-file runs.
  if (mode == "batch" || mode == "many") {
    sonvia::InstallPlatform(nullptr);
    return 0;
  }
  std::printf("generating %d-minute sources...\n", minutes);
  const QString flac = MakeSource(dir.path(), "long.flac", minutes, "-c:a flac");
  const QString mp3 = MakeSource(dir.path(), "long.mp3", minutes, "-c:a libmp3lame -b:a 192k");
  const QString out = dir.path() + "/out";
  QDir().mkdir(out);
  auto ffmpeg = [&](const QString& args) {
    return Seconds([&] { return RunShell("ffmpeg -v error -y " + args); });
  };

  if (mode == "wav" || mode == "all") {
    for (const QString& src : {flac, mp3}) {
      // Both lambdas write into the same folder, under different names, so later runs replace
      // earlier outputs.
      auto times =
          BestOfThree([&] { return ConvertWithSonvia(w, src, out, 1); },
                      [&] { return ffmpeg(QStringLiteral("-i '%1' '%2/ref.wav'").arg(src, out)); });
      Report(qPrintable(QFileInfo(src).suffix().toUpper() + " -> WAV"), audio, times);
    }
  }
  if (mode == "mp3" || mode == "all") {
    auto times = BestOfThree(
        [&] { return ConvertWithSonvia(w, flac, out, 0); },
        [&] {
          return Seconds([&] {
            return RunShell(QStringLiteral("ffmpeg -v error -i '%1' -fflags +bitexact -f wav - | "
                                           "lame --silent -b 128 - '%2/ref.mp3'")
                                .arg(flac, out));
          });
        });
    Report("FLAC -> MP3 (CBR 128)", audio, times);
  }
  if (mode == "ogg" || mode == "all") {
    auto times = BestOfThree(
        [&] { return ConvertWithSonvia(w, flac, out, 3); },
        [&] {
          return Seconds([&] {
            return RunShell(QStringLiteral("ffmpeg -v error -i '%1' -fflags +bitexact -f wav - | "
                                           "oggenc -Q -q 4 -o '%2/ref.ogg' -")
                                .arg(flac, out));
          });
        });
    Report("FLAC -> Ogg (q 4)", audio, times);
  }
  if (mode == "aac" || mode == "all") {
    auto times = BestOfThree(
        [&] { return ConvertWithSonvia(w, flac, out, 4); },
        [&] {
          return ffmpeg(QStringLiteral("-i '%1' -c:a aac -b:a 128k '%2/ref.m4a'").arg(flac, out));
        });
    Report("FLAC -> AAC (128, .m4a)", audio, times);
  }
  sonvia::InstallPlatform(nullptr);
  return 0;
}
