#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "IniFile.h"
#include "SettingsTable.h"

namespace sonvia {

// The kind of settings-dialog control a setting lives in, and so how a stored value lands in it.
enum class ControlKind { CheckBox, RadioButton, LineEdit, List, RadioGroup, Slider, SpinBox };

// What a control can hold: lists and radio groups their number of items, sliders and spin boxes
// their range.
struct ControlRange {
  std::string_view key;
  ControlKind kind;
  int items = 0;  // List, RadioGroup
  int minimum = 0;
  int maximum = 0;  // Slider, SpinBox
};

// Every control of kSettings, kAdvancedSettings and kFormatSettings, in their order.
inline constexpr std::array<ControlRange, 46> kControlRanges = {{
    {"cbDeleteAfterConverting", ControlKind::CheckBox},
    {"cbPromptOnReplace", ControlKind::CheckBox},
    {"DefaultOutDir", ControlKind::LineEdit},
    {"DefaultInDir", ControlKind::LineEdit},
    {"rbNamingNoChange", ControlKind::RadioButton},
    {"rbNamingMask", ControlKind::RadioButton},
    {"NamingMask", ControlKind::LineEdit},
    {"cbWarnIfLessInfo", ControlKind::CheckBox},
    {"cbMP3Channels", ControlKind::List, 5},
    {"cbMP3Frequency", ControlKind::List, 9},
    {"cbMP3Bitrate", ControlKind::List, 18},
    {"cbMP3Quality", ControlKind::List, 10},
    {"rgMP3Mode", ControlKind::RadioGroup, 3},
    {"JvxSlider1", ControlKind::Slider, 0, 0, 9},
    {"cbMP3MaxVBRBitrate", ControlKind::List, 18},
    {"seMP3AverageBitrate", ControlKind::SpinBox, 0, 4, 320},
    {"rgOGGMode", ControlKind::RadioGroup, 3},
    {"cbOGGFrequency", ControlKind::List, 9},
    {"cbOGGChannels", ControlKind::List, 2},
    {"JvxSlider2", ControlKind::Slider, 0, 0, 100},
    {"cbOGGMinBitrate", ControlKind::List, 18},
    {"cbOGGMaxBitrate", ControlKind::List, 18},
    {"cbOGGConstantBitrate", ControlKind::List, 18},
    {"rgWMAMode", ControlKind::RadioGroup, 2},
    {"cbWMAChannels", ControlKind::List, 3},
    {"cbWMAFrequency", ControlKind::List, 9},
    {"JvxSlider3", ControlKind::Slider, 0, 0, 100},
    {"cbWMAConstantBitrate", ControlKind::List, 18},
    {"rgAACMode", ControlKind::RadioGroup, 2},
    {"cbAACOutFormat", ControlKind::List, 4},
    {"cbAACFrequency", ControlKind::List, 9},
    {"JvxSlider4", ControlKind::Slider, 0, 10, 500},
    {"cbAACAverageBitrate", ControlKind::List, 18},
    {"rgMP2Mode", ControlKind::RadioGroup, 2},
    {"cbMP2Channels", ControlKind::List, 2},
    {"cbMP2Frequency", ControlKind::List, 9},
    {"JvxSlider5", ControlKind::Slider, 0, 1, 99},
    {"cbMP2ConstantBitrate", ControlKind::List, 14},
    {"seParallelJobs", ControlKind::SpinBox, 0, 0, 64},
    {"cbCarryOverTags", ControlKind::CheckBox},
    {"cbKeepFolderTree", ControlKind::CheckBox},
    {"cbOnlyNewAndChanged", ControlKind::CheckBox},
    {"cbReplayGain", ControlKind::List, 3},
    {"cbFLACLevel", ControlKind::List, 9},
    {"seOpusBitrate", ControlKind::SpinBox, 0, 6, 256},
    {"rgOpusMode", ControlKind::RadioGroup, 3},
}};

// The range of the control named key; null for an unknown key.
const ControlRange* ControlRangeOf(std::string_view key);

// A stored number as its control takes it: a list index outside the list gives -1 (no
// selection), a radio group index is clamped to -1 .. items - 1, sliders and spin boxes clamp to
// their range, check boxes and radio buttons hold 0 or 1.
int ClampToControl(const ControlRange& range, int stored);

// The value a setting takes when its key is missing from the file.
int MissingKeyDefault(const Setting& setting);
// The text a text setting takes when its key is missing (the home folder for DefaultOutDir).
std::string MissingKeyText(const Setting& setting);
// $HOME, cleaned; "/" when it is unset or empty.
std::string HomeFolder();

// The settings as the dialog's controls hold them after loading a settings file, by key: numbers
// (0 or 1 for check boxes and radio buttons, -1 for a list without a selection) and texts.
class SettingValues {
 public:
  int Number(std::string_view key) const;
  bool Flag(std::string_view key) const { return Number(key) != 0; }
  std::string Text(std::string_view key) const;
  void SetNumber(std::string_view key, int value);
  void SetText(std::string_view key, std::string value);

 private:
  std::map<std::string, int, std::less<>> numbers_;
  std::map<std::string, std::string, std::less<>> texts_;
};

// What LoadSettings puts into the dialog's controls from ini (no Qt needed).
SettingValues ReadSettingValues(const IniFile& ini);

// The errno that keeps the settings file at path from being read (EISDIR for anything but a
// file); nothing when it can be read. A missing file gives ENOENT.
std::optional<int> SettingsFileError(const std::string& path);

}  // namespace sonvia
