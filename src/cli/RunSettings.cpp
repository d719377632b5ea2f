/*
 * Merges the settings file's values with the command line's, which win wherever they are given.
 * MakeRunSettings fixes the format first, because ApplyBitrate and ApplyQuality look up that
 * format's controls and write through their member pointers into the encoder settings.
 */
#include "RunSettings.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <thread>

#include "BitrateTables.h"
#include "OutputFormats.h"

namespace sonvia::cli {

using convert::EncoderSettings;
using convert::OutputFormat;

int NearestBitrateIndex(std::span<const int> table, int kbps) {
  int best = 0;
  for (int i = 1; i < static_cast<int>(table.size()); ++i) {
    // With <= the later item wins a tie, the higher one in an ascending list: 144 is 16 away from
    // both 128 and 160 and picks 160. An empty list gives 0.
    if (std::abs(table[i] - kbps) <= std::abs(table[best] - kbps)) best = i;
  }
  return best;
}

void ApplyBitrate(EncoderSettings& s, OutputFormat format, int kbps) {
  const convert::OutputFormatInfo& info = convert::FormatInfo(format);
  const convert::FormatControls* c = info.controls;
  if (c == nullptr) return;
  // A negative bitrateMode leaves the mode as it is.
  if (c->bitrateMode >= 0) s.*(c->mode) = c->bitrateMode;
  // These formats store the kbps themselves, held within the control's range; the others store an
  // index into their list.
  if (info.bitrates == convert::BitrateTable::Kbps) {
    s.*(c->bitrate) = std::clamp(kbps, c->bitrateMinimum, c->bitrateMaximum);
    return;
  }
  s.*(c->bitrate) = info.bitrates == convert::BitrateTable::Mp2
                        ? NearestBitrateIndex(kMp2Bitrates, kbps)
                        : NearestBitrateIndex(kGeneralBitrates, kbps);
}

void ApplyQuality(EncoderSettings& s, OutputFormat format, int quality) {
  const convert::FormatControls* c = convert::FormatInfo(format).controls;
  if (c == nullptr || c->quality == nullptr) return;
  s.*(c->mode) = c->qualityMode;
  s.*(c->quality) = quality;
}

int JobsFor(int wanted) {
  if (wanted > 0) return wanted;
  // hardware_concurrency may return 0 when the count is unknown, so at least one job is kept. The
  // limit of 64 does not apply to a number asked for.
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 64);
}

RunSettings MakeRunSettings(const CliOptions& o, const SettingValues& v) {
  RunSettings r;
  r.format = o.format.value_or(OutputFormat::Mp3);
  r.encoder = convert::EncoderSettingsFrom(v);
  if (o.aacContainer) r.encoder.cbAACOutFormat = *o.aacContainer;
  if (o.flacLevel) r.encoder.cbFLACLevel = *o.flacLevel;
  if (o.opusBitrate) r.encoder.seOpusBitrate = *o.opusBitrate;
  if (o.opusMode) r.encoder.rgOpusMode = *o.opusMode;
  if (o.bitrate) ApplyBitrate(r.encoder, r.format, *o.bitrate);
  // Applied after the bitrate, so when both are given and set the same mode field, the quality's
  // mode stays.
  if (o.quality) ApplyQuality(r.encoder, r.format, *o.quality);
  r.naming = {v.Flag("rbNamingMask"), v.Text("NamingMask"), v.Flag("cbWarnIfLessInfo")};
  if (o.mask) r.naming = {true, *o.mask, r.naming.warnIfLessInfo};
  // Comes after the mask, so keeping the names wins over a mask from either place.
  if (o.keepNames) r.naming.byMask = false;
  r.outDir = o.outDir.value_or(v.Text("DefaultOutDir"));
  r.deleteSource = o.deleteSource.value_or(v.Flag("cbDeleteAfterConverting"));
  r.jobs = JobsFor(o.jobs.value_or(v.Number("seParallelJobs")));
  // A mirror keeps the library's tree.
  r.keepTree = o.mirror || o.keepTree.value_or(v.Flag("cbKeepFolderTree"));
  r.existing = o.existing.value_or(convert::ExistingOutputs::Replace);
  r.carryOverTags = o.carryOver.value_or(v.Flag("cbCarryOverTags"));
  r.replayGain = o.replayGain.value_or(convert::ReplayGainModeOf(v.Number("cbReplayGain")));
  for (const auto& [column, text] : o.tags)
    r.tags[column] = text;
  return r;
}

}  // namespace sonvia::cli
