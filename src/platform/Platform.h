#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QDialog;

namespace sonvia {

enum class MessageIcon { Information, Question, Warning, Error };

// Everything the windows need of the desktop. main() installs the Qt implementation;
// tests install a scripted one, so no test blocks on a modal window or leaves the process.
class Platform {
 public:
  virtual ~Platform() = default;

  // A message box with one OK button. "\r" in the text is a line break.
  virtual void ShowMessage(const QString& text, const QString& caption, MessageIcon icon) = 0;
  // Folder picker; an empty text when cancelled.
  virtual QString PickFolder(const QString& prompt) = 0;
  // Multi-select file-open dialog. filters are "Text (*.a *.b)" entries; selected is an index.
  virtual QStringList PickFiles(const QString& initialDir, const QStringList& filters,
                                int selected) = 0;
  // The desktop's "open" on a file (with its working folder) or a web address; false when no
  // program could be started for it.
  [[nodiscard]] virtual bool ShellOpen(const QString& target, const QString& workingDir) = 0;
  // Shows a dialog modally and returns when it is closed.
  virtual void ShowModal(QDialog& dialog) = 0;

  // The application title (the taskbar text, distinct from the main window's caption).
  virtual void SetApplicationTitle(const QString& title) = 0;
  virtual QString ApplicationTitle() const = 0;
  virtual void RestoreIfMinimised() = 0;
  // Handles every pending event and returns.
  virtual void ProcessEvents() = 0;
  // Handles pending events, first waiting for one when none is pending (a timer or a posted
  // event ends the wait).
  virtual void WaitForEvents() = 0;
  // Asks the system to power off.
  virtual void RequestShutdown() = 0;
};

Platform& platform();
// Installs p as the platform; returns the one it replaces.
std::unique_ptr<Platform> InstallPlatform(std::unique_ptr<Platform> p);

}  // namespace sonvia
