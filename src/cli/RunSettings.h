#pragma once

#include <span>
#include <string>

#include "BatchTypes.h"
#include "CliOptions.h"
#include "EncoderSettings.h"
#include "Naming.h"
#include "OutputNaming.h"
#include "SettingValues.h"

namespace sonvia::cli {

// Everything a run reads from the settings file, with the command line's overrides applied.
struct RunSettings {
  convert::OutputFormat format = convert::OutputFormat::Mp3;
  convert::EncoderSettings encoder;
  NamingRules naming;
  std::string outDir;  // a folder, or the token: beside each source
  bool deleteSource = false;
  int jobs = 1;
  bool keepTree = false;
  convert::ExistingOutputs existing = convert::ExistingOutputs::Replace;
  bool carryOverTags = true;
  std::array<std::optional<std::string>, 6> tags;  // cells the command line sets for every file
};

RunSettings MakeRunSettings(const CliOptions& options, const SettingValues& values);

// The item of a bitrate list nearest to kbps (the higher one of two as near).
int NearestBitrateIndex(std::span<const int> table, int kbps);
// Sets the mode and bitrate list of format so that it encodes at about kbps.
void ApplyBitrate(convert::EncoderSettings& s, convert::OutputFormat format, int kbps);
// Sets the mode and quality control of format to quality (the control's own scale).
void ApplyQuality(convert::EncoderSettings& s, convert::OutputFormat format, int quality);
// The setting seParallelJobs or the command line's number; 0 means as many as there are cores.
int JobsFor(int wanted);

}  // namespace sonvia::cli
