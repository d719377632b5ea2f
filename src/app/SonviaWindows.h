#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "TForm1.h"
#include "TForm2.h"
#include "TForm3.h"

namespace sonvia {

// The three windows, created in order (main window, settings dialog, About window) and kept
// until the program ends.
struct SonviaWindows {
  // settingsDir: the folder of settings.ini; empty for the start folder.
  explicit SonviaWindows(const QString& settingsDir = {});
  ~SonviaWindows();
  // Shows the main window, which loads the settings, then adds the files and folders given.
  void Show(const QStringList& paths = {});
  std::unique_ptr<TForm1> form1;
  std::unique_ptr<TForm2> form2;
  std::unique_ptr<TForm3> form3;
};

}  // namespace sonvia
