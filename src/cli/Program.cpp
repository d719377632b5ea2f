#include "Program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "AudioLibrary.h"
#include "CliOptions.h"
#include "HelpText.h"
#include "InputWalk.h"
#include "JsonReport.h"
#include "Naming.h"
#include "RunLoop.h"
#include "RunSettings.h"
#include "SettingValues.h"
#include "SignalPipe.h"
#include "SystemReason.h"
#include "TextReport.h"

namespace sonvia::cli {
namespace {

constexpr int kUsageError = 2;

int UsageError(const std::string& text) {
  std::fprintf(stderr, "sonvia-convert: %s\nsonvia-convert --help zeigt die Optionen.\n",
               text.c_str());
  return kUsageError;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The window's rule: an existing folder, or one level made below an existing one. A dry run
// makes nothing, but asks the same of the parent.
bool PrepareOutputFolder(const std::string& folder, bool dryRun) {
  if (IsFolder(folder)) return true;
  if (dryRun) return IsFolder(FolderOf(folder).empty() ? "/" : FolderOf(folder));
  return ::mkdir(folder.c_str(), 0777) == 0;
}

// The settings file's values; why not, when it cannot be read.
std::optional<std::string> ReadSettings(const CliOptions& options, SettingValues* values) {
  char cwd[4096];
  const std::string path = options.settingsFile.value_or(
      SettingsFilePath(::getcwd(cwd, sizeof cwd) != nullptr ? cwd : "."));
  const auto error = SettingsFileError(path);
  if (error && (options.settingsFile || *error != ENOENT)) {
    return "Die Einstellungsdatei \"" + path +
           "\" kann nicht gelesen werden: " + convert::SystemReason(*error);
  }
  *values = ReadSettingValues(IniFile(path));
  return std::nullopt;
}

std::optional<std::vector<std::string>> Inputs(const CliOptions& options) {
  std::vector<std::string> inputs = options.inputs;
  if (options.fromList) {
    auto lines = ReadPathList(*options.fromList);
    if (!lines) return std::nullopt;
    inputs.insert(inputs.end(), lines->begin(), lines->end());
  }
  for (std::string& input : inputs)
    input = AbsolutePath(input);
  return inputs;
}

std::unique_ptr<Report> MakeReport(const CliOptions& options) {
  if (options.json) return std::make_unique<JsonReport>();
  return std::make_unique<TextReport>(::isatty(STDOUT_FILENO) == 1, options.quiet);
}

}  // namespace

int RunProgram(const std::vector<std::string>& args) {
  const CliOptions options = ParseCliOptions(args);
  switch (options.action) {
    case CliOptions::Action::Fail:
      return UsageError(options.error);
    case CliOptions::Action::ShowHelp:
      std::fputs(HelpText().c_str(), stdout);
      return 0;
    case CliOptions::Action::ShowVersion:
      std::fputs(VersionText().c_str(), stdout);
      return 0;
    case CliOptions::Action::Run:
      break;
  }
  SettingValues values;
  if (auto error = ReadSettings(options, &values)) return UsageError(*error);
  RunSettings settings = MakeRunSettings(options, values);
  if (settings.outDir != kSourceFolderToken) {
    settings.outDir = AbsolutePath(settings.outDir);
    if (!PrepareOutputFolder(settings.outDir, options.dryRun))
      return UsageError("Pfad ist ungültig: " + settings.outDir);
  }
  auto inputs = Inputs(options);
  if (!inputs)
    return UsageError("Die Liste \"" + *options.fromList + "\" kann nicht gelesen werden.");
  if (!bass::BASS_Init(-1, 44100, 0, nullptr, nullptr)) {
    std::fputs("sonvia-convert: Die Audio-Bibliothek ist nicht lauffähig.\n", stderr);
    return 1;
  }
  SignalPipe signals;
  if (!signals.ok()) return 1;
  InputWalk walk(std::move(*inputs));
  const std::unique_ptr<Report> report = MakeReport(options);
  RunLoop run(settings, walk, *report, signals, options.dryRun);
  return run.Run();
}

}  // namespace sonvia::cli
