#include "RunSettings.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "BitrateTables.h"

namespace sonvia::cli {

using convert::EncoderSettings;
using convert::OutputFormat;

int NearestBitrateIndex(std::span<const int> table, int kbps) {
  int best = 0;
  for (int i = 1; i < static_cast<int>(table.size()); ++i) {
    if (std::abs(table[i] - kbps) <= std::abs(table[best] - kbps)) best = i;
  }
  return best;
}

void ApplyBitrate(EncoderSettings& s, OutputFormat format, int kbps) {
  const int general = NearestBitrateIndex(kGeneralBitrates, kbps);
  switch (format) {
    case OutputFormat::Mp3:
      s.rgMP3Mode = 0;
      s.cbMP3Bitrate = general;
      break;
    case OutputFormat::Ogg:
      s.rgOGGMode = 2;
      s.cbOGGConstantBitrate = general;
      break;
    case OutputFormat::Wma:
      s.rgWMAMode = 0;
      s.cbWMAConstantBitrate = general;
      break;
    case OutputFormat::Aac:
      s.rgAACMode = 1;
      s.cbAACAverageBitrate = general;
      break;
    case OutputFormat::Mp2:
      s.rgMP2Mode = 0;
      s.cbMP2ConstantBitrate = NearestBitrateIndex(kMp2Bitrates, kbps);
      break;
    case OutputFormat::Wav:
      break;
  }
}

void ApplyQuality(EncoderSettings& s, OutputFormat format, int quality) {
  switch (format) {
    case OutputFormat::Mp3:
      s.rgMP3Mode = 2;
      s.JvxSlider1 = quality;
      break;
    case OutputFormat::Ogg:
      s.rgOGGMode = 0;
      s.JvxSlider2 = quality;
      break;
    case OutputFormat::Wma:
      s.rgWMAMode = 1;
      s.JvxSlider3 = quality;
      break;
    case OutputFormat::Aac:
      s.rgAACMode = 0;
      s.JvxSlider4 = quality;
      break;
    case OutputFormat::Mp2:
      s.rgMP2Mode = 1;
      s.JvxSlider5 = quality;
      break;
    case OutputFormat::Wav:
      break;
  }
}

int JobsFor(int wanted) {
  if (wanted > 0) return wanted;
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 64);
}

RunSettings MakeRunSettings(const CliOptions& o, const SettingValues& v) {
  RunSettings r;
  r.format = o.format.value_or(OutputFormat::Mp3);
  r.encoder = convert::EncoderSettingsFrom(v);
  if (o.aacContainer) r.encoder.cbAACOutFormat = *o.aacContainer;
  if (o.bitrate) ApplyBitrate(r.encoder, r.format, *o.bitrate);
  if (o.quality) ApplyQuality(r.encoder, r.format, *o.quality);
  r.naming = {v.Flag("rbNamingMask"), v.Text("NamingMask"), v.Flag("cbWarnIfLessInfo")};
  if (o.mask) r.naming = {true, *o.mask, r.naming.warnIfLessInfo};
  if (o.keepNames) r.naming.byMask = false;
  r.outDir = o.outDir.value_or(v.Text("DefaultOutDir"));
  r.deleteSource = o.deleteSource.value_or(v.Flag("cbDeleteAfterConverting"));
  r.jobs = JobsFor(o.jobs.value_or(v.Number("seParallelJobs")));
  r.keepTree = o.keepTree;
  r.skipExisting = o.skipExisting;
  r.carryOverTags = !o.noCarryOver;
  for (const auto& [column, text] : o.tags)
    r.tags[column] = text;
  return r;
}

}  // namespace sonvia::cli
