#pragma once

#include <string>

#include "Conversion.h"
#include "SettingValues.h"

namespace sonvia::convert {

// The settings the conversions read, as the settings dialog's controls hold them (item
// indices, slider and spin values; -1 for a list without a selection). Named by their
// controls.
struct EncoderSettings {
  int rgMP3Mode = 0, cbMP3Bitrate = 0, seMP3AverageBitrate = 4, JvxSlider1 = 0;
  int cbMP3MaxVBRBitrate = 0, cbMP3Channels = 0, cbMP3Quality = 0;
  int rgOGGMode = 0, JvxSlider2 = 0, cbOGGMinBitrate = 0, cbOGGMaxBitrate = 0;
  int cbOGGConstantBitrate = 0, cbOGGChannels = 0;
  int rgWMAMode = 0, cbWMAConstantBitrate = 0, JvxSlider3 = 0, cbWMAChannels = 0;
  int rgAACMode = 0, JvxSlider4 = 10, cbAACAverageBitrate = 0, cbAACOutFormat = 0;
  int rgMP2Mode = 0, cbMP2ConstantBitrate = 0, JvxSlider5 = 1, cbMP2Channels = 0;
  int cbFLACLevel = 5, seOpusBitrate = 128, rgOpusMode = 0;
  bool operator==(const EncoderSettings&) const = default;
};

// The encoder settings as a settings file's values put them into the dialog's controls.
EncoderSettings EncoderSettingsFrom(const SettingValues& values);

// The conversion of source into output in format, with the encoder options the settings give
// (as the format's entry in the format table reads them) and the six tag cells.
Conversion MakeConversion(OutputFormat format, const EncoderSettings& settings,
                          const std::string& source, const std::string& output,
                          const TagTexts& tags);

}  // namespace sonvia::convert
