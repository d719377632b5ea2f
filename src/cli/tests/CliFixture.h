#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "FfmpegTools.h"
#include "Files.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace sonvia::cli::test {

using sonvia::test::RunResult;

inline const std::string kProgram = std::string(SONVIA_BIN_DIR) + "/sonvia-convert";

inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The lines of text, each without its line break.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  return lines;
}

// Waits until done() holds, checking every 20 ms; false after timeout.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::seconds timeout = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A work folder (the program's current folder) and a folder of stub encoders that can be put
// first on PATH.
class CliTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& relative) const { return work_.File(relative); }
  std::string MakeDir(const std::string& relative) const {
    std::filesystem::create_directories(Path(relative));
    return Path(relative);
  }
  // A sine tone at relative, by ffmpeg; extra: ffmpeg output options (codec, tags).
  std::string Tone(const std::string& relative, double seconds = 0.3,
                   std::vector<std::string> extra = {}) const {
    const std::string path = Path(relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::vector<std::string> args = sonvia::test::Tone(440, 44100, seconds);
    args.insert(args.end(), {"-ac", "2"});
    args.insert(args.end(), extra.begin(), extra.end());
    EXPECT_TRUE(sonvia::test::Ffmpeg(args, path)) << path;
    return path;
  }
  // Runs sonvia-convert in the work folder; stdinFile feeds its standard input.
  RunResult Convert(const std::vector<std::string>& args, const std::string& stdinFile = "") const {
    return sonvia::test::RunProgram("/usr/bin/env", EnvArgs(args), stdinFile);
  }
  // Each line of a --json run's output read by Python's json module as e, for body (a loop
  // body of Python lines, indented by four); what body prints.
  RunResult ParseEvents(const std::string& jsonLines, const std::string& body) const {
    const std::string events = work_.File("events.json");
    if (!sonvia::test::WriteFile(events, jsonLines)) return {-1, {}, "events.json not written"};
    return sonvia::test::RunProgram(
        "python3",
        {"-c", "import json, sys\nfor line in sys.stdin:\n    e = json.loads(line)\n" + body},
        events);
  }
  // The arguments of /usr/bin/env that run sonvia-convert with args in the work folder, with
  // the variables of env_.
  std::vector<std::string> EnvArgs(const std::vector<std::string>& args) const {
    std::vector<std::string> envArgs = {"-C", work_.path(), "PATH=" + SearchPath()};
    envArgs.insert(envArgs.end(), env_.begin(), env_.end());
    envArgs.push_back(kProgram);
    envArgs.insert(envArgs.end(), args.begin(), args.end());
    return envArgs;
  }
  // The same with /usr/bin/env first: a whole command line.
  std::vector<std::string> EnvCommand(const std::vector<std::string>& args) const {
    std::vector<std::string> command = EnvArgs(args);
    command.insert(command.begin(), "/usr/bin/env");
    return command;
  }
  std::string SearchPath() const {
    const char* path = std::getenv("PATH");
    const std::string system = path != nullptr ? path : "/usr/bin:/bin";
    return stubsFirst_ ? stubs_.path() + ":" + system : system;
  }
  // A stub encoder: records its arguments in NAME.args, reads all of its input, writes "stub"
  // to its output (the argument after -o, else the last) and exits 0.
  void AddRecordingStub(const std::string& name) {
    WriteStub(name, "printf '%s\\0' \"$@\" > '" + stubs_.File(name) +
                        ".args'\n"
                        "cat > /dev/null\n"
                        "out=''; prev=''; for a in \"$@\"; do [ \"$prev\" = -o ] && out=\"$a\"; "
                        "prev=\"$a\"; done\n"
                        "[ -z \"$out\" ] && out=\"$prev\"\n"
                        "printf stub > \"$out\"\n");
  }
  // A stub encoder that notes its process id in pids/, reads a little, then never reads or
  // ends by itself.
  void AddHangingStub(const std::string& name) {
    std::filesystem::create_directories(stubs_.File("pids"));
    WriteStub(name, "echo $$ > '" + stubs_.File("pids") +
                        "/'$$\n"
                        "head -c 1000 > /dev/null\n"
                        "exec sleep 1000\n");
  }
  // A stub that notes its process id in pids/, waits until the file "go" stands in the stub
  // folder, then becomes the real program.
  void AddGatedStub(const std::string& name, const std::string& real) {
    std::filesystem::create_directories(stubs_.File("pids"));
    WriteStub(name, "echo $$ > '" + stubs_.File("pids") + "/'$$\n" + "while [ ! -f '" +
                        stubs_.File("go") + "' ]; do sleep 0.01; done\n" + "exec '" + real +
                        "' \"$@\"\n");
  }
  void OpenGate() const { sonvia::test::WriteFile(stubs_.File("go"), "go"); }
  std::vector<std::string> StubArgs(const std::string& name) const {
    const std::string raw = sonvia::test::ReadText(stubs_.File(name) + ".args");
    std::vector<std::string> args;
    std::size_t start = 0;
    for (std::size_t nul; (nul = raw.find('\0', start)) != std::string::npos; start = nul + 1)
      args.push_back(raw.substr(start, nul - start));
    return args;
  }
  std::vector<int> StubPids() const {
    std::vector<int> pids;
    std::error_code error;
    for (const auto& e : std::filesystem::directory_iterator(stubs_.File("pids"), error))
      pids.push_back(std::atoi(e.path().filename().c_str()));
    return pids;
  }
  // Every file below folder, by its path relative to folder, sorted; hidden ones included.
  static std::vector<std::string> FilesUnder(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      if (!it->is_directory()) files.push_back(std::filesystem::relative(it->path(), folder));
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  sonvia::test::TempDir work_;
  sonvia::test::TempDir stubs_;
  bool stubsFirst_ = false;
  std::vector<std::string> env_;  // NAME=VALUE for each run

 private:
  void WriteStub(const std::string& name, const std::string& body) {
    const std::string path = stubs_.File(name);
    ASSERT_TRUE(sonvia::test::WriteFile(path, "#!/bin/sh\n" + body));
    ::chmod(path.c_str(), 0755);
    stubsFirst_ = true;
  }
};

}  // namespace sonvia::cli::test
