#include "EncoderSettings.h"

#include <initializer_list>
#include <utility>

#include "BitrateTables.h"

namespace sonvia::convert {
namespace {

Mp3Options Mp3From(const EncoderSettings& s, int (*kbps)(int)) {
  Mp3Options o;
  o.mode = s.rgMP3Mode;
  o.cbrKbps = kbps(s.cbMP3Bitrate);
  o.abrKbps = s.seMP3AverageBitrate;
  o.vbrQuality = s.JvxSlider1;
  o.maxVbrKbps = kbps(s.cbMP3MaxVBRBitrate);
  o.channelIndex = s.cbMP3Channels;
  o.qualityIndex = s.cbMP3Quality;
  return o;
}

// Layer II through our own encoder, from the MP2 settings.
Mp3Options Mp2From(const EncoderSettings& s, int (*kbps)(int)) {
  Mp3Options o;
  o.program = "sonvia-mp2";
  o.mode = s.rgMP2Mode == 0 ? 0 : (s.rgMP2Mode == 1 ? 2 : -1);
  o.cbrKbps = kbps(s.cbMP2ConstantBitrate);
  o.vbrQuality = s.JvxSlider5;
  o.maxVbrKbps = 384;
  o.channelIndex = s.cbMP2Channels;
  o.qualityIndex = s.cbMP3Quality;
  return o;
}

int General(int index) {
  return BitrateFromIndex(index, false);
}
int Mp2Table(int index) {
  return BitrateFromIndex(index, true);
}

}  // namespace

Conversion MakeConversion(OutputFormat format, const EncoderSettings& s, const std::string& source,
                          const std::string& output, const TagTexts& tags) {
  // Every bitrate list is read through the table of the output format.
  int (*kbps)(int) = format == OutputFormat::Mp2 ? Mp2Table : General;
  Conversion c;
  c.source = source;
  c.output = output;
  c.format = format;
  c.tags = tags;
  c.mp3 = format == OutputFormat::Mp2 ? Mp2From(s, kbps) : Mp3From(s, kbps);
  c.ogg = {s.rgOGGMode,
           s.JvxSlider2,
           kbps(s.cbOGGMinBitrate),
           kbps(s.cbOGGMaxBitrate),
           kbps(s.cbOGGConstantBitrate),
           s.cbOGGChannels};
  c.aac = {s.rgAACMode, s.JvxSlider4, kbps(s.cbAACAverageBitrate), s.cbAACOutFormat};
  c.wma = {s.rgWMAMode, kbps(s.cbWMAConstantBitrate), s.JvxSlider3, s.cbWMAChannels};
  return c;
}

EncoderSettings EncoderSettingsFrom(const SettingValues& v) {
  EncoderSettings s;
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
           {&EncoderSettings::cbMP2Channels, "cbMP2Channels"}}) {
    s.*field = v.Number(key);
  }
  return s;
}

}  // namespace sonvia::convert
