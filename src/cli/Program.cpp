#include "Program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "AudioCheck.h"
#include "CliOptions.h"
#include "HelpText.h"
#include "InputWalk.h"
#include "JsonReport.h"
#include "MirrorLoop.h"
#include "Naming.h"
#include "ProgressText.h"
#include "RegularFile.h"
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

std::string CurrentFolder() {
  char cwd[4096];
  return ::getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".";
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The window's rule: an existing folder, or one level made below an existing one. A dry run
// makes nothing, but asks the same of the parent. Why not, when it cannot be had.
std::optional<std::string> PrepareOutputFolder(const std::string& folder, bool dryRun) {
  if (IsFolder(folder)) return std::nullopt;
  int error = 0;
  if (dryRun) {
    const std::string parent = FolderOf(folder).empty() ? "/" : FolderOf(folder);
    struct stat st {};
    if (::stat(parent.c_str(), &st) != 0)
      error = errno;
    else if (!S_ISDIR(st.st_mode))
      error = ENOTDIR;
  } else if (::mkdir(folder.c_str(), 0777) != 0) {
    error = errno;
    // Another run made it meanwhile.
    if (error == EEXIST && IsFolder(folder)) error = 0;
  }
  if (error == 0) return std::nullopt;
  return "Pfad ist ungültig: " + folder + " (" + convert::SystemReason(error) + ")";
}

// The settings file's values; why not, when it cannot be read. *found: there is one.
std::optional<std::string> ReadSettings(const CliOptions& options, SettingValues* values,
                                        bool* found) {
  const std::string path = options.settingsFile.value_or(SettingsFilePath(CurrentFolder()));
  const auto error = SettingsFileError(path);
  if (error && (options.settingsFile || *error != ENOENT)) {
    // A FIFO, a folder or a dangling link is named for what it is.
    std::string reason = NotRegularReason(KindAt(path));
    if (reason.empty()) reason = convert::SystemReason(*error);
    return "Die Einstellungsdatei \"" + path + "\" kann nicht gelesen werden: " + reason;
  }
  *found = !error;
  *values = ReadSettingValues(IniFile(path));
  return std::nullopt;
}

// The inputs as absolute paths; why not, when the list cannot be taken.
std::optional<std::string> Inputs(const CliOptions& options, std::vector<std::string>* inputs) {
  *inputs = options.inputs;
  if (options.fromList) {
    PathList list = ReadPathList(*options.fromList, options.nullSeparated);
    if (!list.error.empty()) return list.error;
    inputs->insert(inputs->end(), list.paths.begin(), list.paths.end());
  }
  for (std::string& input : *inputs)
    input = AbsolutePath(input);
  return std::nullopt;
}

std::unique_ptr<Report> MakeReport(const CliOptions& options) {
  if (options.json) return std::make_unique<JsonReport>();
  return std::make_unique<TextReport>(options.quiet);
}

bool StartAudio() {
  if (AudioLibrariesUsable()) return true;
  std::fputs("sonvia-convert: Die Audio-Bibliothek ist nicht lauffähig.\n", stderr);
  return false;
}

// --mirror LIBRARY -o MIRROR: the folders checked before anything is written (a usage error
// when they are wrong), the plan made, and carried out or shown.
int RunMirror(const CliOptions& options) {
  SettingValues values;
  bool settingsFound = false;
  if (auto error = ReadSettings(options, &values, &settingsFound)) return UsageError(*error);
  RunSettings settings = MakeRunSettings(options, values);
  settings.outDir = AbsolutePath(*options.outDir);
  if (!StartAudio()) return 1;
  SignalPipe signals;
  if (!signals.ok()) return 1;
  const std::unique_ptr<Report> report = MakeReport(options);
  MirrorLoop run(MirrorRunOptionsOf(settings, options), *report, signals);
  if (!run.Prepare()) {
    if (run.usageError()) return UsageError(run.error());
    std::fprintf(stderr, "sonvia-convert: %s\n", Printable(run.error()).c_str());
    return 1;
  }
  return run.Run();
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
  if (options.mirror) return RunMirror(options);
  std::vector<std::string> inputs;
  if (auto error = Inputs(options, &inputs)) return UsageError(*error);
  SettingValues values;
  bool settingsFound = false;
  if (auto error = ReadSettings(options, &values, &settingsFound)) return UsageError(*error);
  RunSettings settings = MakeRunSettings(options, values);
  // Without a settings file there is no output folder of the window's to take: the current one.
  if (!settingsFound && !options.outDir) settings.outDir = CurrentFolder();
  if (settings.outDir != kSourceFolderToken) {
    settings.outDir = AbsolutePath(settings.outDir);
    if (auto error = PrepareOutputFolder(settings.outDir, options.dryRun))
      return UsageError(*error);
  }
  if (!StartAudio()) return 1;
  SignalPipe signals;
  if (!signals.ok()) return 1;
  InputWalk walk(std::move(inputs));
  const std::unique_ptr<Report> report = MakeReport(options);
  RunLoop run(settings, walk, *report, signals, options.dryRun);
  return run.Run();
}

}  // namespace sonvia::cli
