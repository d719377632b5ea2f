#pragma once

#include "Platform.h"

namespace sonvia {

class QtPlatform : public Platform {
 public:
  void ShowMessage(const QString& text, const QString& caption, MessageIcon icon) override;
  QString PickFolder(const QString& prompt) override;
  QStringList PickFiles(const QString& initialDir, const QStringList& filters,
                        int selected) override;
  void ShellOpen(const QString& target, const QString& workingDir) override;
  void ShowModal(QDialog& dialog) override;
  void SetApplicationTitle(const QString& title) override;
  QString ApplicationTitle() const override;
  void RestoreIfMinimised() override;
  void ProcessEvents() override;
  void WaitForEvents() override;
  void RequestShutdown() override;
};

}  // namespace sonvia
