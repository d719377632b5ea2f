// Shows each window on the current display and saves a picture of it.
// Usage: sonvia_screenshots OUTDIR   (scripts/screenshots.sh runs it under Xvfb)
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPixmap>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <memory>

#include "QtTranslations.h"
#include "ScriptedPlatform.h"
#include "ScrollingCredits.h"
#include "SonviaWindows.h"

namespace {
// Runs 20 rounds of event processing with a 10 ms sleep after each, so at least 200 ms pass. main
// never enters app.exec(), so pending layouts, paints and short timers get their turn here.
void Settle() {
  for (int i = 0; i < 20; ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(10);
  }
}

// Text is UTF-8. All six tag slots need a string, since MakeSongs dereferences each one: use ""
// for an absent tag, not a null pointer.
struct Song {
  const char* file;
  const char* codec;
  const char* tags[6];  // title, artist, album, genre, date, track as ffmpeg names them
};

// A few short tagged songs, made with the ffmpeg tool, to add as a user would.
QStringList MakeSongs(const QString& dir) {
  static const Song kSongs[] = {
      {"Quellbach - Morgenlicht über dem Tal.mp3",
       "libmp3lame",
       {"Morgenlicht über dem Tal", "Quellbach", "Jahreszeiten", "Ambient", "2006", "1"}},
      {"Quellbach - Regen in der Stadt.ogg",
       "libvorbis",
       {"Regen in der Stadt", "Quellbach", "Jahreszeiten", "Ambient", "2006", "2"}},
      {"Die Ärzte - Frühlingslied.wma",
       "wmav2",
       {"Frühlingslied", "Die Ärzte", "Unplugged", "Rock", "2002", "7"}},
      {"Aufnahme vom Konzert 2006.flac", "flac", {"", "", "", "", "", ""}},
  };
  // Must stay in the same order as Song::tags, because one index picks both key and value.
  static const char* const kKeys[] = {"title", "artist", "album", "genre", "date", "track"};
  QStringList paths;
  for (const Song& song : kSongs) {
    const QString path = dir + QLatin1Char('/') + QString::fromUtf8(song.file);
    QStringList args = {"-v",
                        "error",
                        "-y",
                        "-f",
                        "lavfi",
                        "-i",
                        "sine=frequency=440:duration=1",
                        "-c:a",
                        QString::fromLatin1(song.codec)};
    for (int i = 0; i < 6; ++i) {
      // An empty tag adds no argument, so the last song gets no -metadata at all. For the first
      // song, i = 0 adds "title=Morgenlicht über dem Tal".
      if (*song.tags[i])
        args << "-metadata"
             << QStringLiteral("%1=%2").arg(kKeys[i], QString::fromUtf8(song.tags[i]));
    }
    // Blocks until ffmpeg exits. The result is negative if it can't be started or crashes, so that
    // counts as failure too. The output path has to come last.
    if (QProcess::execute(QStringLiteral("ffmpeg"), args << path) != 0) {
      std::fprintf(stderr, "ffmpeg could not make %s\n", qPrintable(path));
      // A failed song is left out, so the returned list can be shorter or even empty.
      continue;
    }
    paths << path;
  }
  return paths;
}

// Settles first so that the grab shows the finished state; the image format follows from the file
// suffix.
bool Save(QWidget& w, const QString& file) {
  Settle();
  const bool ok = w.grab().save(file);
  std::printf("%s %dx%d %s\n", qPrintable(file), w.width(), w.height(), ok ? "ok" : "FAILED");
  return ok;
}
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (!sonvia::InstallQtGermanTexts(app)) std::fprintf(stderr, "Qt's German texts are missing\n");
  // Installed before the windows are built, and replaced only after the inner block has destroyed
  // them.
  sonvia::InstallPlatform(std::make_unique<sonvia::ScriptedPlatform>());
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
  QDir().mkpath(out);
  QTemporaryDir start;
  QDir::setCurrent(start.path());
  bool ok = true;
  {
    sonvia::SonviaWindows w;
    w.form1->show();
    const QString music = start.filePath(QStringLiteral("Musik"));
    QDir().mkpath(music);
    w.form1->AddFiles(MakeSongs(music));
    // Save stands left of && so that it still runs after an earlier failure, while ok stays false
    // once it is false.
    ok = Save(*w.form1, out + "/main-window.png") && ok;
    w.form1->BitBtn7->click();
    ok = Save(*w.form1, out + "/main-window-tags.png") && ok;
    w.form2->show();
    // Tabs count from 0, so three tabs would give settings-0.png to settings-2.png.
    for (int tab = 0; tab < w.form2->PageControl1->count(); ++tab) {
      w.form2->PageControl1->setCurrentIndex(tab);
      ok = Save(*w.form2, out + QStringLiteral("/settings-%1.png").arg(tab)) && ok;
    }
    w.form2->hide();
    w.form3->show();
    // These steps run back to back without event processing; Save then settles before it grabs.
    for (int i = 0; i < 200; ++i)
      w.form3->ScrollingCredits1->step();
    ok = Save(*w.form3, out + "/about.png") && ok;
    w.form3->hide();
  }
  sonvia::InstallPlatform(nullptr);
  // Only pictures that failed to save make this 1; skipped songs don't.
  return ok ? 0 : 1;
}
