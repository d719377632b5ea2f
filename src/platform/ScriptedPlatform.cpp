/*
 * Stands in for the desktop in tests: calls are recorded, answers come from queues filled
 * beforehand, and optional hooks let a test act in the middle of a call. Events are still handled
 * by Qt's real event loop.
 */
#include "ScriptedPlatform.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>

namespace sonvia {

void ScriptedPlatform::ShowMessage(const QString& text, const QString& caption, MessageIcon icon) {
  messages.push_back({text, caption, icon});
  // The message is recorded first, so the hook already finds it in messages.
  if (onMessage) onMessage(messages.back());
}

QString ScriptedPlatform::PickFolder(const QString& prompt) {
  folderPrompts.push_back(prompt);
  // Answers are used up in order; with none left the picker behaves as if cancelled.
  if (folderAnswers.empty()) return {};
  QString answer = folderAnswers.front();
  folderAnswers.pop_front();
  return answer;
}

QStringList ScriptedPlatform::PickFiles(const QString& initialDir, const QStringList& filters,
                                        int selected) {
  filePicks.push_back({initialDir, filters, selected});
  if (fileAnswers.empty()) return {};
  QStringList answer = fileAnswers.front();
  fileAnswers.pop_front();
  return answer;
}

bool ScriptedPlatform::ShellOpen(const QString& target, const QString& workingDir) {
  shellOpens.emplace_back(target, workingDir);
  return shellOpenSucceeds;
}

void ScriptedPlatform::ShowModal(QDialog& dialog) {
  // Keeps only the address, which is good for comparing but not for use once the dialog is gone.
  modalsShown.push_back(&dialog);
  // show() returns at once, unlike exec(). The test works the dialog in onModal, and it is hidden
  // as soon as the hook returns.
  dialog.show();
  QCoreApplication::processEvents();
  if (onModal) onModal(dialog);
  dialog.hide();
}

void ScriptedPlatform::ProcessEvents() {
  ++processEventsCalls;
  QCoreApplication::processEvents();
  if (onProcessEvents) onProcessEvents();
}

void ScriptedPlatform::WaitForEvents() {
  // Shares its counter with ProcessEvents, so processEventsCalls is the sum of both.
  ++processEventsCalls;
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  if (onProcessEvents) onProcessEvents();
}

ScriptedPlatform& scripted() {
  // The cast is unchecked: call this only while a ScriptedPlatform is installed.
  return static_cast<ScriptedPlatform&>(platform());
}

}  // namespace sonvia
