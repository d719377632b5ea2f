#pragma once

#include <optional>
#include <string>

class TForm2;

namespace sonvia {

// Copies the settings file into the dialog's controls, setting by setting. Missing or malformed
// values give the defaults; values are clamped to their controls, and each control's handler
// runs as for a user's change, so labels and enabled groups follow.
void LoadSettings(TForm2& dialog, const std::string& iniPath);

// Copies the controls into the settings file. Returns "Unable to write to <path>" when the file
// cannot be written; it is then left as it was.
[[nodiscard]] std::optional<std::string> SaveSettings(TForm2& dialog, const std::string& iniPath);

}  // namespace sonvia
