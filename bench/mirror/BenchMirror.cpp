// How fast a mirror is brought up to date.
//
// Up to date: 10,000 and then 100,000 tiny files, a library of recorded sources in folders of
// 100, their outputs in the mirror and a record saying so. The check (the record files read, the
// library and the mirror walked, the plan made: every source skipped, nothing read) runs in a
// process of its own, so that its peak memory is its own; then the same through
// sonvia-convert --mirror (the record made with the fingerprint of its default settings).
//
// Retagged: FILES (default 1,000) generated SECONDS-long (default 30) FLAC sources converted
// into an MP3 mirror by sonvia-convert --mirror, then every source retagged and the mirror
// brought up to date (the outputs' tags rewritten, nothing encoded), against converting them
// all again (another bitrate).
//
//   bench_mirror [COUNT...]       (default 10000 100000)
//   bench_mirror retag [FILES] [SECONDS]
//   bench_mirror check MIRROR-PARENT

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

#include "CliOptions.h"
#include "IniFile.h"
#include "MirrorFiles.h"
#include "MirrorLoop.h"
#include "MirrorPlan.h"
#include "MirrorRecords.h"
#include "MirrorRun.h"
#include "RunSettings.h"
#include "SettingValues.h"

namespace fs = std::filesystem;
using namespace sonvia::convert;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

bool WriteTiny(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return ::close(fd) == 0 && ok;
}

// An hour old, as a library's files are: not "racily clean".
void Age(const std::string& path) {
  timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= 3600;
  times[1] = times[0];
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

const std::string kProgram = std::string(SONVIA_BIN_DIR) + "/sonvia-convert";

// The fingerprint sonvia-convert --mirror gives its outputs without a settings file.
std::string DefaultFingerprint(const std::string& root) {
  using namespace sonvia::cli;
  const CliOptions options =
      ParseCliOptions({"--mirror", root + "/library", "-o", root + "/mirror"});
  const RunSettings settings = MakeRunSettings(
      options, sonvia::ReadSettingValues(sonvia::IniFile(root + "/no-settings.ini")));
  return MirrorFingerprintOf(MirrorRunOptionsOf(settings, options).batch);
}

// The library, the mirror and the record of count files under root.
bool Make(const std::string& root, int count) {
  const std::string fingerprint = DefaultFingerprint(root);
  const std::string library = root + "/library";
  const std::string mirror = root + "/mirror";
  std::vector<MirrorEntry> entries;
  entries.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const std::string folder =
        "Artist " + std::to_string(i / 1000) + "/Album " + std::to_string(i / 100);
    if (i % 100 == 0) {
      fs::create_directories(library + "/" + folder);
      fs::create_directories(mirror + "/" + folder);
    }
    MirrorEntry e;
    e.source = folder + "/" + std::to_string(i % 100) + " Title.flac";
    e.output = folder + "/" + std::to_string(i % 100) + " Title.mp3";
    const std::string source = library + "/" + e.source;
    const std::string output = mirror + "/" + e.output;
    if (!WriteTiny(source, "fLaC" + std::to_string(i)) || !WriteTiny(output, "ID3" + e.output))
      return false;
    Age(source);
    e.sourceStamp = *MirrorStampOf(source);
    e.outputStamp = *MirrorStampOf(output);
    e.audioHash = "0123456789abcdef0123456789abcdef";
    e.tagsHash = "fedcba9876543210fedcba9876543210";
    e.fingerprint = fingerprint;
    e.writtenNs = WallClockNs();
    entries.push_back(std::move(e));
  }
  auto opened = MirrorRecords::Open(mirror, {});
  return opened.records && opened.records->own().PutEntries(entries).ok();
}

int Check(const std::string& root) {
  const auto start = Clock::now();
  auto opened = MirrorRecords::Open(root + "/mirror", {});
  if (!opened.records) {
    std::fprintf(stderr, "%s\n", opened.error.c_str());
    return 1;
  }
  const auto read = Clock::now();
  MirrorPlanInput input;
  input.folders = {root + "/library", root + "/mirror"};
  input.records = opened.records.get();
  input.fingerprint = DefaultFingerprint(root);
  int named = 0;
  input.namer = [&named](const std::string&) {
    ++named;
    return ExpectedOutput{{}, "not to be named"};
  };
  const MirrorPlan plan = PlanMirror(input);
  const auto planned = Clock::now();
  std::printf(
      "    record read %.2f s, plan %.2f s, total %.2f s; %d skipped of %zu, %d read, %d named\n",
      Seconds(read - start), Seconds(planned - read), Seconds(planned - start),
      plan.Count(MirrorActionKind::Skip), plan.actions.size(), plan.sourcesRead, named);
  return plan.Count(MirrorActionKind::Skip) == static_cast<int>(plan.actions.size()) ? 0 : 1;
}

// Runs "self check root" and reports its peak memory.
bool Measure(const char* self, const std::string& root) {
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl(self, self, "check", root.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return false;
  std::printf("    peak memory %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct ProgramRun {
  bool ok = false;
  double seconds = 0;
  double peakMb = 0;
  std::string out;
};

// Runs sonvia-convert with args in folder (no settings file there); its standard output.
ProgramRun RunConvert(const std::vector<std::string>& args, const std::string& folder) {
  const std::string outFile = folder + "/bench-out.txt";
  std::vector<char*> argv = {const_cast<char*>(kProgram.c_str())};
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::fflush(stdout);
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || ::dup2(out, 1) < 0 || ::chdir(folder.c_str()) != 0) ::_exit(127);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ProgramRun run;
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return run;
  run.seconds = Seconds(Clock::now() - start);
  run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::ifstream in(outFile);
  run.out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  fs::remove(outFile);
  return run;
}

bool HasLine(const ProgramRun& run, const std::string& part) {
  if (run.out.find(part) != std::string::npos) return true;
  std::fprintf(stderr, "sonvia-convert did not say \"%s\":\n%s", part.c_str(), run.out.c_str());
  return false;
}

// sonvia-convert --mirror on the up-to-date mirror of count files under root.
bool MeasureProgram(const std::string& root, int count) {
  const ProgramRun run = RunConvert({"--mirror", root + "/library", "-o", root + "/mirror"}, root);
  if (!run.ok) return false;
  std::printf("    sonvia-convert --mirror: %.2f s, peak memory %.1f MB\n", run.seconds,
              run.peakMb);
  return HasLine(run, " " + std::to_string(count) + " aktuell, 0 nicht angerührt, 0 fehl");
}

// A stereo sine tone of seconds at path, by the ffmpeg tool.
bool MakeTone(const std::string& path, int seconds) {
  const std::string sine = "sine=frequency=440:duration=" + std::to_string(seconds);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execlp("ffmpeg", "ffmpeg", "-v", "error", "-f", "lavfi", "-i", sine.c_str(), "-ac", "2",
             path.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool SetTitle(const std::string& path, const std::string& title) {
  TagLib::FileRef ref(path.c_str(), false);
  if (ref.isNull()) return false;
  TagLib::PropertyMap properties = ref.file()->properties();
  properties.replace("TITLE", TagLib::StringList(TagLib::String(title, TagLib::String::UTF8)));
  properties.replace("ARTIST", TagLib::StringList("Bench"));
  ref.file()->setProperties(properties);
  return ref.save();
}

// Converts files sources of seconds each into a mirror, retags them all and brings the mirror
// up to date, then converts them all again.
int Retag(int files, int seconds) {
  const std::string root =
      (fs::temp_directory_path() / ("sonvia-bench-retag-" + std::to_string(::getpid()))).string();
  const std::string library = root + "/library", mirror = root + "/mirror";
  fs::create_directories(library);
  fs::create_directories(mirror);
  const std::string tone = root + "/tone.flac";
  if (!MakeTone(tone, seconds)) return 1;
  for (int i = 0; i < files; ++i) {
    const std::string folder = library + "/Album " + std::to_string(i / 10);
    fs::create_directories(folder);
    const std::string path = folder + "/" + std::to_string(i % 10) + ".flac";
    fs::copy_file(tone, path);
    if (!SetTitle(path, "Titel " + std::to_string(i))) return 1;
    Age(path);
  }
  std::printf(
      "%d sources of %d s, FLAC to MP3 (lame, 128 kbit/s), conversions at once: as "
      "many as cores\n",
      files, seconds);
  const std::vector<std::string> args = {"--mirror", library, "-o", mirror};
  int failed = 0;
  const ProgramRun first = RunConvert(args, root);
  failed += !first.ok || !HasLine(first, "Spiegel: " + std::to_string(files) + " konvertiert");
  std::printf("    converted:  %.2f s, %.0f files per second\n", first.seconds,
              files / first.seconds);
  for (int i = 0; i < files; ++i) {
    const std::string path =
        library + "/Album " + std::to_string(i / 10) + "/" + std::to_string(i % 10) + ".flac";
    if (!SetTitle(path, "Neuer Titel " + std::to_string(i))) return 1;
    Age(path);
  }
  const ProgramRun retag = RunConvert(args, root);
  failed += !retag.ok || !HasLine(retag, " " + std::to_string(files) + " Tags geschrieben");
  std::printf("    retagged:   %.2f s, %.0f files per second\n", retag.seconds,
              files / retag.seconds);
  std::vector<std::string> again = args;
  again.insert(again.end(), {"-b", "160"});
  const ProgramRun reconvert = RunConvert(again, root);
  failed += !reconvert.ok || !HasLine(reconvert, " " + std::to_string(files) + " neu konvertiert");
  std::printf(
      "    converted again (160 kbit/s): %.2f s, %.0f files per second; retagging is "
      "%.0f times as fast\n",
      reconvert.seconds, files / reconvert.seconds, reconvert.seconds / retag.seconds);
  fs::remove_all(root);
  return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "check") return Check(argv[2]);
  if (argc >= 2 && std::string(argv[1]) == "retag")
    return Retag(argc > 2 ? std::atoi(argv[2]) : 1000, argc > 3 ? std::atoi(argv[3]) : 30);
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i)
    counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {10000, 100000};
  const std::string root =
      (fs::temp_directory_path() / ("sonvia-bench-mirror-" + std::to_string(::getpid()))).string();
  int failed = 0;
  for (const int count : counts) {
    fs::remove_all(root);
    std::printf("up-to-date mirror of %d files:\n", count);
    const auto start = Clock::now();
    if (!Make(root, count)) {
      std::fprintf(stderr, "cannot make the mirror in %s\n", root.c_str());
      fs::remove_all(root);
      return 1;
    }
    std::printf("    (made in %.1f s)\n", Seconds(Clock::now() - start));
    std::fflush(stdout);
    for (int run = 1; run <= 2; ++run)
      failed += !Measure(argv[0], root);
    for (int run = 1; run <= 2; ++run)
      failed += !MeasureProgram(root, count);
  }
  fs::remove_all(root);
  return failed == 0 ? 0 : 1;
}
