#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

#include "Platform.h"

namespace sonvia {

// Test double: records what the program would have shown and answers dialogs from queues.
// Dialogs with an empty queue answer as if cancelled.
class ScriptedPlatform : public Platform {
 public:
  struct Message {
    QString text;
    QString caption;
    MessageIcon icon;
  };
  struct FilePick {
    QString initialDir;
    QStringList filters;
    int selected;
  };

  std::vector<Message> messages;
  std::deque<QString> folderAnswers;
  std::vector<QString> folderPrompts;
  std::deque<QStringList> fileAnswers;
  std::vector<FilePick> filePicks;
  std::vector<std::pair<QString, QString>> shellOpens;  // target, working folder
  bool shellOpenSucceeds = true;                        // what ShellOpen answers
  std::vector<QDialog*> modalsShown;
  int shutdownRequests = 0;
  int restoreRequests = 0;
  int processEventsCalls = 0;

  // Runs while a modal dialog is "open"; the dialog is shown (not exec'd) meanwhile.
  std::function<void(QDialog&)> onModal;
  // Runs inside every ProcessEvents and WaitForEvents, after the real event processing.
  std::function<void()> onProcessEvents;
  // Runs inside ShowMessage after recording it (e.g. to check state while a box is open).
  std::function<void(const Message&)> onMessage;

  void ShowMessage(const QString& text, const QString& caption, MessageIcon icon) override;
  QString PickFolder(const QString& prompt) override;
  QStringList PickFiles(const QString& initialDir, const QStringList& filters,
                        int selected) override;
  bool ShellOpen(const QString& target, const QString& workingDir) override;
  void ShowModal(QDialog& dialog) override;
  void SetApplicationTitle(const QString& title) override { title_ = title; }
  QString ApplicationTitle() const override { return title_; }
  void RestoreIfMinimised() override { ++restoreRequests; }
  void ProcessEvents() override;
  // Waits as the real one does, then runs onProcessEvents.
  void WaitForEvents() override;
  void RequestShutdown() override { ++shutdownRequests; }

 private:
  QString title_;
};

// The scripted platform installed by the GUI test main.
ScriptedPlatform& scripted();

}  // namespace sonvia
