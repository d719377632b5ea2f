#include <QApplication>
#include <memory>

#include "QtPlatform.h"
#include "QtTranslations.h"
#include "SonviaWindows.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Without Qt's translations installed its own dialogs stay English; the program still runs.
  static_cast<void>(sonvia::InstallQtGermanTexts(app));
  sonvia::InstallPlatform(std::make_unique<sonvia::QtPlatform>());
  sonvia::platform().SetApplicationTitle(QStringLiteral("Sonvia"));
  sonvia::SonviaWindows windows;
  windows.form1->show();
  int rc = app.exec();
  sonvia::InstallPlatform(nullptr);
  return rc;
}
