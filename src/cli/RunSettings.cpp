#include "RunSettings.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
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

namespace {

// The controls a format's --bitrate and --quality set: the mode radio group with the item of
// each mode, the bitrate list (its table) and the quality slider.
struct FormatControls {
  int EncoderSettings::*mode;
  int bitrateMode;
  int EncoderSettings::*bitrate;
  bool mp2Table;
  int qualityMode;
  int EncoderSettings::*quality;
};

std::optional<FormatControls> ControlsOf(OutputFormat format) {
  using S = EncoderSettings;
  switch (format) {
    case OutputFormat::Mp3:
      return FormatControls{&S::rgMP3Mode, 0, &S::cbMP3Bitrate, false, 2, &S::JvxSlider1};
    case OutputFormat::Ogg:
      return FormatControls{&S::rgOGGMode, 2, &S::cbOGGConstantBitrate, false, 0, &S::JvxSlider2};
    case OutputFormat::Wma:
      return FormatControls{&S::rgWMAMode, 0, &S::cbWMAConstantBitrate, false, 1, &S::JvxSlider3};
    case OutputFormat::Aac:
      return FormatControls{&S::rgAACMode, 1, &S::cbAACAverageBitrate, false, 0, &S::JvxSlider4};
    case OutputFormat::Mp2:
      return FormatControls{&S::rgMP2Mode, 0, &S::cbMP2ConstantBitrate, true, 1, &S::JvxSlider5};
    case OutputFormat::Wav:
      break;
  }
  return std::nullopt;
}

}  // namespace

void ApplyBitrate(EncoderSettings& s, OutputFormat format, int kbps) {
  const auto c = ControlsOf(format);
  if (!c) return;
  s.*(c->mode) = c->bitrateMode;
  s.*(c->bitrate) = c->mp2Table ? NearestBitrateIndex(kMp2Bitrates, kbps)
                                : NearestBitrateIndex(kGeneralBitrates, kbps);
}

void ApplyQuality(EncoderSettings& s, OutputFormat format, int quality) {
  const auto c = ControlsOf(format);
  if (!c) return;
  s.*(c->mode) = c->qualityMode;
  s.*(c->quality) = quality;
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
  r.keepTree = o.keepTree.value_or(v.Flag("cbKeepFolderTree"));
  r.skipExisting = o.skipExisting;
  r.carryOverTags = o.carryOver.value_or(v.Flag("cbCarryOverTags"));
  for (const auto& [column, text] : o.tags)
    r.tags[column] = text;
  return r;
}

}  // namespace sonvia::cli
