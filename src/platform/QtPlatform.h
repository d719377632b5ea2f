#pragma once

#include "Platform.h"

namespace sonvia {

class QtPlatform : public Platform {
 public:
  void ShowMessage(const QString& text, const QString& caption, MessageIcon icon) override;
  QString PickFolder(const QString& prompt) override;
  QStringList PickFiles(const QString& initialDir, const QStringList& filters,
                        int selected) override;
  bool ShellOpen(const QString& target, const QString& workingDir) override;
  void ShowModal(QDialog& dialog) override;
  void SetApplicationTitle(const QString& title) override;
  QString ApplicationTitle() const override;
  void RestoreIfMinimised() override;
  void ProcessEvents() override;
  void WaitForEvents() override;
  void RequestShutdown() override;

 private:
  // Kept here, not as Qt's application display name: Qt would append that to every caption.
  QString title_;
};

}  // namespace sonvia
