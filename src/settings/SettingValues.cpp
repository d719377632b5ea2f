/*
 * Works out without Qt what the settings dialog would hold after loading an ini file.
 * ReadSettingValues walks the three setting tables; for each entry ReadSetting takes the stored or
 * default value, limits numbers to their control's range and puts the result into SettingValues by
 * key. The rules mirror the controls that LoadSettings fills, so a change on one side needs the
 * same change on the other.
 */
#include "SettingValues.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "AdvancedSettings.h"
#include "FormatSettings.h"

namespace sonvia {
namespace {

// Never a stored value: a value ends at its line's end.
const std::string kAbsent = "\n";

int ReadNumber(const IniFile& ini, const Setting& s) {
  // For cbMP3Bitrate a missing key gives 11, while a stored word that is no number gives 0.
  if (ini.ReadString(s.section, s.key, kAbsent) == kAbsent) return MissingKeyDefault(s);
  // Present but malformed: the setting's own default.
  if (s.kind == SettingKind::Bool) return ini.ReadBool(s.section, s.key, s.malformedNumber != 0);
  return ini.ReadInteger(s.section, s.key, s.malformedNumber);
}

void ReadSetting(const IniFile& ini, const Setting& s, SettingValues& values) {
  if (s.kind == SettingKind::Text) {
    values.SetText(s.key, ini.ReadString(s.section, s.key, MissingKeyText(s)));
    return;
  }
  const ControlRange* range = ControlRangeOf(s.key);
  const int stored = ReadNumber(ini, s);
  // Defaults are clamped too: a malformed JvxSlider4 gives 0, which its range of 10 to 500 raises
  // to 10.
  values.SetNumber(s.key, range ? ClampToControl(*range, stored) : stored);
}

}  // namespace

const ControlRange* ControlRangeOf(std::string_view key) {
  const auto* it = std::find_if(kControlRanges.begin(), kControlRanges.end(),
                                [key](const ControlRange& r) { return r.key == key; });
  return it == kControlRanges.end() ? nullptr : it;
}

int ClampToControl(const ControlRange& range, int stored) {
  switch (range.kind) {
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
      return stored != 0 ? 1 : 0;
    case ControlKind::List:
      // With 5 items, a stored 5 gives -1 and so no selection, whereas a radio group of 3 turns it
      // into 2.
      return stored >= 0 && stored < range.items ? stored : -1;
    case ControlKind::RadioGroup:
      return std::clamp(stored, -1, range.items - 1);
    case ControlKind::Slider:
    case ControlKind::SpinBox:
      return std::clamp(stored, range.minimum, range.maximum);
    case ControlKind::LineEdit:
      break;
  }
  return stored;
}

int MissingKeyDefault(const Setting& setting) {
  return setting.missingNumber;
}

std::string MissingKeyText(const Setting& setting) {
  return setting.defaultIsHomeFolder ? HomeFolder() : std::string(setting.defaultText);
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return "/";
  std::string clean = std::filesystem::path(home).lexically_normal().string();
  // lexically_normal keeps a trailing slash, so /home/user/docs/../ is still /home/user/ here; a
  // lone / must stay.
  if (clean.size() > 1 && clean.back() == '/') clean.pop_back();
  return clean;
}

int SettingValues::Number(std::string_view key) const {
  const auto it = numbers_.find(key);
  // An unknown key reads the same as a stored 0.
  return it == numbers_.end() ? 0 : it->second;
}

std::string SettingValues::Text(std::string_view key) const {
  const auto it = texts_.find(key);
  return it == texts_.end() ? std::string() : it->second;
}

void SettingValues::SetNumber(std::string_view key, int value) {
  numbers_.insert_or_assign(std::string(key), value);
}

void SettingValues::SetText(std::string_view key, std::string value) {
  texts_.insert_or_assign(std::string(key), std::move(value));
}

// If both naming keys hold 1, the mask wins; if both hold 0, neither is set.
SettingValues ReadSettingValues(const IniFile& ini) {
  SettingValues values;
  for (const Setting& s : kSettings)
    ReadSetting(ini, s, values);
  for (const Setting& s : kAdvancedSettings)
    ReadSetting(ini, s, values);
  for (const Setting& s : kFormatSettings)
    ReadSetting(ini, s, values);
  // The naming buttons are set in file order, and checking one unchecks the other.
  if (values.Flag("rbNamingMask")) values.SetNumber("rbNamingNoChange", 0);
  return values;
}

std::optional<int> SettingsFileError(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno;
  // Tested before open, which could block on a named pipe.
  if (!S_ISREG(st.st_mode)) return EISDIR;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  char byte = 0;
  // An empty file returns 0 and counts as readable.
  const bool readable = ::read(fd, &byte, 1) >= 0;
  // Saved before close, which may overwrite errno.
  const int error = errno;
  ::close(fd);
  if (!readable) return error;
  return std::nullopt;
}

}  // namespace sonvia
