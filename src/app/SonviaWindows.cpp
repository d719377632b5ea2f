/*
 * Owns the three windows and links them: the main window gets plain pointers to the other two, and
 * paths are added after it is shown.
 */
#include "SonviaWindows.h"

namespace sonvia {

SonviaWindows::SonviaWindows(const QString& settingsDir)
    : form1(std::make_unique<TForm1>()),
      form2(std::make_unique<TForm2>()),
      form3(std::make_unique<TForm3>()) {
  form1->SettingsDir = settingsDir;
  form1->AttachDialogs(form2.get(), form3.get());
}

SonviaWindows::~SonviaWindows() {
  form3.reset();
  form2.reset();
  form1.reset();
}

void SonviaWindows::Show(const QStringList& paths) {
  form1->show();
  if (!paths.isEmpty()) form1->AddPaths(paths);
}

}  // namespace sonvia
