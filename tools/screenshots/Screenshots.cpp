// Shows each window on the current display and saves a picture of it.
// Usage: sonvia_screenshots OUTDIR   (scripts/screenshots.sh runs it under Xvfb)
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPixmap>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <memory>

#include "ScriptedPlatform.h"
#include "ScrollingCredits.h"
#include "SonviaWindows.h"

namespace {
void Settle() {
  for (int i = 0; i < 20; ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(10);
  }
}

bool Save(QWidget& w, const QString& file) {
  Settle();
  const bool ok = w.grab().save(file);
  std::printf("%s %dx%d %s\n", qPrintable(file), w.width(), w.height(), ok ? "ok" : "FAILED");
  return ok;
}
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  sonvia::InstallPlatform(std::make_unique<sonvia::ScriptedPlatform>());
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
  QDir().mkpath(out);
  QTemporaryDir start;
  QDir::setCurrent(start.path());
  bool ok = true;
  {
    sonvia::SonviaWindows w;
    w.form1->show();
    w.form1->FileList->addItems(
        {"/home/anna/Musik/Interpret - Titel.mp3", "/home/anna/Musik/Aufnahme 2006.flac"});
    ok = Save(*w.form1, out + "/main-window.png") && ok;
    w.form1->BitBtn7->click();
    ok = Save(*w.form1, out + "/main-window-tags.png") && ok;
    w.form2->show();
    for (int tab = 0; tab < w.form2->PageControl1->count(); ++tab) {
      w.form2->PageControl1->setCurrentIndex(tab);
      ok = Save(*w.form2, out + QStringLiteral("/settings-%1.png").arg(tab)) && ok;
    }
    w.form2->hide();
    w.form3->show();
    for (int i = 0; i < 200; ++i)
      w.form3->ScrollingCredits1->step();
    ok = Save(*w.form3, out + "/about.png") && ok;
    w.form3->hide();
  }
  sonvia::InstallPlatform(nullptr);
  return ok ? 0 : 1;
}
