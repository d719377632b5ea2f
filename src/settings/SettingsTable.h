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
  int missingNumber = 0;    // Bool (0 or 1) and Integer: what a key missing from the file gives
  int malformedNumber = 0;  // Bool and Integer: what a stored value that is no number gives
  std::string_view defaultText = {};
  bool defaultIsHomeFolder = false;  // Text: the user's home folder, known only at run time
};

inline constexpr std::array<std::string_view, 6> kSettingsSections = {
    "Allgemein", "MP3-Format", "OGG-Vorbis-Format", "WMA-Format", "AAC-Format", "MP2-Format"};

// Every setting, in the order the file is read and written. A missing key takes the value the
// dialog marks as its standard; a malformed value gives the first item or the minimum.
inline constexpr std::array<Setting, 38> kSettings = {{
    {"Allgemein", "cbDeleteAfterConverting", SettingKind::Bool, 0, 0},
    {"Allgemein", "cbPromptOnReplace", SettingKind::Bool, 0, 0},
    {"Allgemein", "DefaultOutDir", SettingKind::Text, 0, 0, {}, true},
    {"Allgemein", "DefaultInDir", SettingKind::Text, 0, 0, ""},
    {"Allgemein", "rbNamingNoChange", SettingKind::Bool, 0, 0},
    {"Allgemein", "rbNamingMask", SettingKind::Bool, 1, 1},
    {"Allgemein", "NamingMask", SettingKind::Text, 0, 0, "[Interpret] - [Titel]"},
    {"Allgemein", "cbWarnIfLessInfo", SettingKind::Bool, 1, 1},
    {"MP3-Format", "cbMP3Channels", SettingKind::Integer, 1, 0},                 // stereo
    {"MP3-Format", "cbMP3Frequency", SettingKind::Integer, 7, 0},                // 44100 Hz
    {"MP3-Format", "cbMP3Bitrate", SettingKind::Integer, 11, 0},                 // 128 kbit/s
    {"MP3-Format", "cbMP3Quality", SettingKind::Integer, 5, 0},                  // 5
    {"MP3-Format", "rgMP3Mode", SettingKind::Integer, 0, 0},                     // CBR
    {"MP3-Format", "JvxSlider1", SettingKind::Integer, 4, 0},                    // VBR quality 4
    {"MP3-Format", "cbMP3MaxVBRBitrate", SettingKind::Integer, 17, 0},           // 320 kbit/s
    {"MP3-Format", "seMP3AverageBitrate", SettingKind::Integer, 128, 0},         // kbit/s
    {"OGG-Vorbis-Format", "rgOGGMode", SettingKind::Integer, 0, 0},              // Q-VBR
    {"OGG-Vorbis-Format", "cbOGGFrequency", SettingKind::Integer, 7, 0},         // 44100 Hz
    {"OGG-Vorbis-Format", "cbOGGChannels", SettingKind::Integer, 1, 0},          // stereo
    {"OGG-Vorbis-Format", "JvxSlider2", SettingKind::Integer, 40, 0},            // 40 %
    {"OGG-Vorbis-Format", "cbOGGMinBitrate", SettingKind::Integer, 7, 0},        // 64 kbit/s
    {"OGG-Vorbis-Format", "cbOGGMaxBitrate", SettingKind::Integer, 17, 0},       // 320 kbit/s
    {"OGG-Vorbis-Format", "cbOGGConstantBitrate", SettingKind::Integer, 11, 0},  // 128 kbit/s
    {"WMA-Format", "rgWMAMode", SettingKind::Integer, 0, 0},                     // CBR
    {"WMA-Format", "cbWMAChannels", SettingKind::Integer, 1, 0},                 // stereo
    {"WMA-Format", "cbWMAFrequency", SettingKind::Integer, 7, 0},                // 44100 Hz
    {"WMA-Format", "JvxSlider3", SettingKind::Integer, 75, 0},                   // 75 %
    {"WMA-Format", "cbWMAConstantBitrate", SettingKind::Integer, 11, 0},         // 128 kbit/s
    {"AAC-Format", "rgAACMode", SettingKind::Integer, 0, 0},                     // VBR
    {"AAC-Format", "cbAACOutFormat", SettingKind::Integer, 2, 0},                // .m4a
    {"AAC-Format", "cbAACFrequency", SettingKind::Integer, 7, 0},                // 44100 Hz
    {"AAC-Format", "JvxSlider4", SettingKind::Integer, 100, 0},                  // quality 100
    {"AAC-Format", "cbAACAverageBitrate", SettingKind::Integer, 11, 0},          // 128 kbit/s
    {"MP2-Format", "rgMP2Mode", SettingKind::Integer, 0, 0},                     // CBR
    {"MP2-Format", "cbMP2Channels", SettingKind::Integer, 1, 0},                 // stereo
    {"MP2-Format", "cbMP2Frequency", SettingKind::Integer, 7, 0},                // 44100 Hz
    {"MP2-Format", "JvxSlider5", SettingKind::Integer, 50, 0},                   // 50 %
    {"MP2-Format", "cbMP2ConstantBitrate", SettingKind::Integer, 9, 0},          // 192 kbit/s
}};

// The settings file of a program started in startDir.
inline std::string SettingsFilePath(std::string_view startDir) {
  return std::string(startDir) + "/settings.ini";
}

}  // namespace sonvia
