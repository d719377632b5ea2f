/*
 * Turns stored setting values into EncoderSettings, and these, with a format's table entry, into a
 * Conversion. The two steps are separate, so one set of settings can serve many sources. Neither
 * checks a value's range here: numbers pass on as they were read.
 */
#include "EncoderSettings.h"

#include <initializer_list>
#include <utility>

#include "OutputFormats.h"

namespace sonvia::convert {
// The table entry for the format does the format-specific part: this function fills in what every
// format shares and leaves the encoder options to the entry's configure.
Conversion MakeConversion(OutputFormat format, const EncoderSettings& s, const std::string& source,
                          const std::string& output, const TagTexts& tags) {
  const OutputFormatInfo& info = FormatInfo(format);
  Conversion c;
  c.source = source;
  c.output = output;
  c.format = format;
  c.tags = tags;
  // Takes the settings too, not just the format, as the container for the tags may depend on them.
  c.tagContainer = TagsOf(info, s);
  // Runs last, so configure finds source, output, format, tags and container already set and may
  // still change them.
  info.configure(s, c);
  return c;
}

EncoderSettings EncoderSettingsFrom(const SettingValues& v) {
  EncoderSettings s;
  // Pairs each int member with its key in the settings. A field added to the struct needs a row
  // here as well; without one it keeps its struct default whatever the settings hold. A listed
  // field always takes what Number returns, so its default does not survive.
  for (auto [field, key] : std::initializer_list<std::pair<int EncoderSettings::*, const char*>>{
           {&EncoderSettings::rgMP3Mode, "rgMP3Mode"},
           {&EncoderSettings::cbMP3Bitrate, "cbMP3Bitrate"},
           {&EncoderSettings::seMP3AverageBitrate, "seMP3AverageBitrate"},
           {&EncoderSettings::JvxSlider1, "JvxSlider1"},
           {&EncoderSettings::cbMP3MaxVBRBitrate, "cbMP3MaxVBRBitrate"},
           {&EncoderSettings::cbMP3Channels, "cbMP3Channels"},
           {&EncoderSettings::cbMP3Quality, "cbMP3Quality"},
           {&EncoderSettings::rgOGGMode, "rgOGGMode"},
           {&EncoderSettings::JvxSlider2, "JvxSlider2"},
           {&EncoderSettings::cbOGGMinBitrate, "cbOGGMinBitrate"},
           {&EncoderSettings::cbOGGMaxBitrate, "cbOGGMaxBitrate"},
           {&EncoderSettings::cbOGGConstantBitrate, "cbOGGConstantBitrate"},
           {&EncoderSettings::cbOGGChannels, "cbOGGChannels"},
           {&EncoderSettings::rgWMAMode, "rgWMAMode"},
           {&EncoderSettings::cbWMAConstantBitrate, "cbWMAConstantBitrate"},
           {&EncoderSettings::JvxSlider3, "JvxSlider3"},
           {&EncoderSettings::cbWMAChannels, "cbWMAChannels"},
           {&EncoderSettings::rgAACMode, "rgAACMode"},
           {&EncoderSettings::JvxSlider4, "JvxSlider4"},
           {&EncoderSettings::cbAACAverageBitrate, "cbAACAverageBitrate"},
           {&EncoderSettings::cbAACOutFormat, "cbAACOutFormat"},
           {&EncoderSettings::rgMP2Mode, "rgMP2Mode"},
           {&EncoderSettings::cbMP2ConstantBitrate, "cbMP2ConstantBitrate"},
           {&EncoderSettings::JvxSlider5, "JvxSlider5"},
           {&EncoderSettings::cbMP2Channels, "cbMP2Channels"},
           {&EncoderSettings::cbFLACLevel, "cbFLACLevel"},
           {&EncoderSettings::seOpusBitrate, "seOpusBitrate"},
           {&EncoderSettings::rgOpusMode, "rgOpusMode"}}) {
    s.*field = v.Number(key);
  }
  return s;
}

}  // namespace sonvia::convert
