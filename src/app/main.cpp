#include <QApplication>
#include <csignal>
#include <memory>

#include "CloseOnSignals.h"
#include "MemoryPools.h"
#include "QtPlatform.h"
#include "QtTranslations.h"
#include "SonviaWindows.h"
#include "StartOptions.h"

int main(int argc, char** argv) {
  sonvia::convert::LimitMemoryPools();
  // A file size limit fails the write (EFBIG, reported with its entry) instead of ending Sonvia.
  std::signal(SIGXFSZ, SIG_IGN);
  // Help, version and wrong options are answered before Qt needs a display.
  const sonvia::StartOptions options = sonvia::ParseStartOptions(sonvia::ArgumentsOf(argc, argv));
  if (options.action != sonvia::StartOptions::Action::Run) return sonvia::PrintStartText(options);
  QApplication app(argc, argv);
  // Without Qt's translations installed its own dialogs stay English; the program still runs.
  static_cast<void>(sonvia::InstallQtGermanTexts(app));
  QGuiApplication::setDesktopFileName(QStringLiteral("sonvia"));
  sonvia::InstallPlatform(std::make_unique<sonvia::QtPlatform>());
  sonvia::platform().SetApplicationTitle(QStringLiteral("Sonvia"));
  sonvia::SonviaWindows windows(options.settingsDir);
  // A terminal's Ctrl+C, its closing, or a shutdown end the program as closing the window does.
  const CloseOnSignals closeOnSignals(*windows.form1);
  windows.Show(options.paths);
  int rc = app.exec();
  sonvia::InstallPlatform(nullptr);
  return rc;
}
