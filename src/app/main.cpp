#include <QApplication>
#include <memory>

#include "QtPlatform.h"
#include "SonviaWindows.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  sonvia::InstallPlatform(std::make_unique<sonvia::QtPlatform>());
  sonvia::platform().SetApplicationTitle(QStringLiteral("Sonvia"));
  sonvia::SonviaWindows windows;
  windows.form1->show();
  int rc = app.exec();
  sonvia::InstallPlatform(nullptr);
  return rc;
}
