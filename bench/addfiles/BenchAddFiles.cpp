// Adds 1,000 and 10,000 files (copies of tagged sample files of the four kinds the window reads
// tags of) through the main window offscreen, and prints files per second and the longest time
// the window went without handling its events.
// Usage: bench_addfiles [COUNT...]   (default: 1000 10000)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "ScriptedPlatform.h"
#include "SonviaWindows.h"

namespace {

// Copies the samples in rotation into a folder, hands all the paths to the window in one AddFiles
// call and times that call. main makes a folder for each count and passes the paths from
// MakeCopies to AddThroughTheWindow, which builds a new window each time, so no entries carry over
// between counts. Pauses are measured through the scripted platform's onProcessEvents hook, so
// main installs that platform before the first window. A failed copy or a wrong number of entries
// ends the program with 1 before that count's rate is printed.
struct Sample {
  const char* file;  // in testdata/tags/real
  const char* extension;
};
constexpr Sample kSamples[] = {
    {"mp3-id3v23-latin1-nonascii-tagonly.mp3", ".mp3"},
    {"mp3-id3v11-only.mp3", ".mp3"},
    {"ogg-vorbis-utf8-nonascii.ogg", ".ogg"},
    {"wma-v2-cd-ecd-small.wma", ".wma"},
};

QStringList MakeCopies(const QString& dir, int count) {
  QStringList paths;
  for (int i = 0; i < count; ++i) {
    // The samples take turns and the number keeps the names apart: i = 7 takes sample 7 % 4 = 3
    // and gives 00007-wma-v2-cd-ecd-small.wma.
    const Sample& s = kSamples[i % std::size(kSamples)];
    const QString path =
        QStringLiteral("%1/%2-%3%4")
            .arg(dir)
            .arg(i, 5, 10, QLatin1Char('0'))
            .arg(QString::fromLatin1(s.file).section('.', 0, 0), QString::fromLatin1(s.extension));
    std::error_code error;
    // copy_file fails on a target that exists, so dir must not hold copies from an earlier call.
    if (!std::filesystem::copy_file(
            std::filesystem::path(SONVIA_TESTDATA_DIR "/tags/real") / s.file, path.toStdString(),
            error)) {
      std::fprintf(stderr, "cannot copy %s to %s\n", s.file, qPrintable(path));
      std::exit(1);
    }
    paths << path;
  }
  return paths;
}

void AddThroughTheWindow(const QStringList& paths) {
  // Declared before the window, so the folder is removed only after the window is destroyed.
  QTemporaryDir start;
  QDir::setCurrent(start.path());
  sonvia::SonviaWindows w;
  w.form1->show();
  QCoreApplication::processEvents();

  // The longest stretch between two turns of the window's event handling.
  QElapsedTimer sinceEvents;
  qint64 longestPauseNs = 0;
  auto& scripted = sonvia::scripted();
  // The hook refers to locals of this function, so it has to be cleared before they go out of
  // scope.
  scripted.onProcessEvents = [&] {
    longestPauseNs = std::max(longestPauseNs, sinceEvents.nsecsElapsed());
    sinceEvents.restart();
  };
  QElapsedTimer timer;
  timer.start();
  sinceEvents.start();
  w.form1->AddFiles(paths);
  const double seconds = timer.nsecsElapsed() / 1e9;
  // Closes the stretch from the last event turn to the end of AddFiles. If the hook never ran, the
  // whole call counts as one pause.
  longestPauseNs = std::max(longestPauseNs, sinceEvents.nsecsElapsed());
  scripted.onProcessEvents = nullptr;
  if (w.form1->FileList->count() != paths.size() || w.form1->DataRowCount() != paths.size()) {
    std::fprintf(stderr, "the window holds %d entries and %d rows, not %lld\n",
                 w.form1->FileList->count(), w.form1->DataRowCount(),
                 static_cast<long long>(paths.size()));
    std::exit(1);
  }
  std::printf("%7lld files  %8.2f s  %9.0f files/s  longest pause %6.1f ms\n",
              static_cast<long long>(paths.size()), seconds, paths.size() / seconds,
              longestPauseNs / 1e6);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin while QApplication is constructed, so this has to come first.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  sonvia::InstallPlatform(std::make_unique<sonvia::ScriptedPlatform>());
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i)
    counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {1000, 10000};
  QTemporaryDir files;
  std::printf("bench_addfiles: AddFiles through the main window (offscreen), files in %s\n",
              qPrintable(files.path()));
  for (int count : counts) {
    const QString dir = files.filePath(QString::number(count));
    QDir().mkpath(dir);
    AddThroughTheWindow(MakeCopies(dir, count));
  }
  sonvia::InstallPlatform(nullptr);
  return 0;
}
