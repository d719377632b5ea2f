#pragma once

#include <array>
#include <string>
#include <string_view>

namespace sonvia {

enum class SettingKind { Bool, Integer, Text };

// One stored setting. Its key is the name of the settings dialog's control that holds it.
struct Setting {
  std::string_view section;
  std::string_view key;
  SettingKind kind;
  int defaultNumber = 0;  // Bool (0 or 1) and Integer
  std::string_view defaultText = {};
  bool defaultIsHomeFolder = false;  // Text: the user's home folder, known only at run time
};

inline constexpr std::array<std::string_view, 6> kSettingsSections = {
    "Allgemein", "MP3-Format", "OGG-Vorbis-Format", "WMA-Format", "AAC-Format", "MP2-Format"};

// Every setting, in the order the file is read and written.
inline constexpr std::array<Setting, 38> kSettings = {{
    {"Allgemein", "cbDeleteAfterConverting", SettingKind::Bool, 0},
    {"Allgemein", "cbPromptOnReplace", SettingKind::Bool, 0},
    {"Allgemein", "DefaultOutDir", SettingKind::Text, 0, {}, true},
    {"Allgemein", "DefaultInDir", SettingKind::Text, 0, ""},
    {"Allgemein", "rbNamingNoChange", SettingKind::Bool, 0},
    {"Allgemein", "rbNamingMask", SettingKind::Bool, 1},
    {"Allgemein", "NamingMask", SettingKind::Text, 0, "[Interpret] - [Titel]"},
    {"Allgemein", "cbWarnIfLessInfo", SettingKind::Bool, 1},
    {"MP3-Format", "cbMP3Channels", SettingKind::Integer, 0},
    {"MP3-Format", "cbMP3Frequency", SettingKind::Integer, 0},
    {"MP3-Format", "cbMP3Bitrate", SettingKind::Integer, 0},
    {"MP3-Format", "cbMP3Quality", SettingKind::Integer, 0},
    {"MP3-Format", "rgMP3Mode", SettingKind::Integer, 0},
    {"MP3-Format", "JvxSlider1", SettingKind::Integer, 0},
    {"MP3-Format", "cbMP3MaxVBRBitrate", SettingKind::Integer, 0},
    {"MP3-Format", "seMP3AverageBitrate", SettingKind::Integer, 0},
    {"OGG-Vorbis-Format", "rgOGGMode", SettingKind::Integer, 0},
    {"OGG-Vorbis-Format", "cbOGGFrequency", SettingKind::Integer, 0},
    {"OGG-Vorbis-Format", "cbOGGChannels", SettingKind::Integer, 0},
    {"OGG-Vorbis-Format", "JvxSlider2", SettingKind::Integer, 0},
    {"OGG-Vorbis-Format", "cbOGGMinBitrate", SettingKind::Integer, 0},
    {"OGG-Vorbis-Format", "cbOGGMaxBitrate", SettingKind::Integer, 0},
    {"OGG-Vorbis-Format", "cbOGGConstantBitrate", SettingKind::Integer, 0},
    {"WMA-Format", "rgWMAMode", SettingKind::Integer, 0},
    {"WMA-Format", "cbWMAChannels", SettingKind::Integer, 0},
    {"WMA-Format", "cbWMAFrequency", SettingKind::Integer, 0},
    {"WMA-Format", "JvxSlider3", SettingKind::Integer, 0},
    {"WMA-Format", "cbWMAConstantBitrate", SettingKind::Integer, 0},
    {"AAC-Format", "rgAACMode", SettingKind::Integer, 0},
    {"AAC-Format", "cbAACOutFormat", SettingKind::Integer, 0},
    {"AAC-Format", "cbAACFrequency", SettingKind::Integer, 0},
    {"AAC-Format", "JvxSlider4", SettingKind::Integer, 0},
    {"AAC-Format", "cbAACAverageBitrate", SettingKind::Integer, 0},
    {"MP2-Format", "rgMP2Mode", SettingKind::Integer, 0},
    {"MP2-Format", "cbMP2Channels", SettingKind::Integer, 0},
    {"MP2-Format", "cbMP2Frequency", SettingKind::Integer, 0},
    {"MP2-Format", "JvxSlider5", SettingKind::Integer, 0},
    {"MP2-Format", "cbMP2ConstantBitrate", SettingKind::Integer, 0},
}};

// The settings file of a program started in startDir.
inline std::string SettingsFilePath(std::string_view startDir) {
  return std::string(startDir) + "/settings.ini";
}

}  // namespace sonvia
