#pragma once

class QCoreApplication;

namespace sonvia {

// Installs Qt's own German texts (file and folder dialogs, message box buttons) in app.
// False when they are not installed; Qt's dialogs then stay English.
[[nodiscard]] bool InstallQtGermanTexts(QCoreApplication& app);

}  // namespace sonvia
