/*
 * Starts a program with posix_spawnp, waits for it and returns its exit code with all it printed.
 * Output goes to two files in a TempDir rather than through pipes, so a program that prints a lot
 * cannot block on a full pipe while this process waits. The files are read after the program has
 * ended and before the TempDir goes.
 */
#include "RunProgram.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "Files.h"
#include "TempDir.h"

extern char** environ;

namespace sonvia::test {

namespace {

// Standard input from stdinFile, standard output and error into the files named.
class Redirections {
 public:
  Redirections(const std::string& stdinFile, const std::string& outPath,
               const std::string& errPath) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_addopen(&actions_, 0, stdinFile.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions_, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions_, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  }
  // Not copyable, because the destructor must destroy actions_ exactly once.
  Redirections(const Redirections&) = delete;
  Redirections& operator=(const Redirections&) = delete;
  ~Redirections() { posix_spawn_file_actions_destroy(&actions_); }
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& stdinFile) {
  RunResult result;
  TempDir dir;
  const std::string outPath = dir.File("stdout");
  const std::string errPath = dir.File("stderr");
  std::vector<char*> argv;
  // argv[0] is the program's name by convention. The pointers refer to the strings in program and
  // args, which outlive the spawn, and a null pointer has to end the list.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int err = 0;
  {
    // The path may be a temporary string: addopen copies it, so it need not last until the spawn.
    const Redirections redirections(stdinFile.empty() ? "/dev/null" : stdinFile, outPath, errPath);
    err = posix_spawnp(&pid, program.c_str(), redirections.get(), nullptr, argv.data(), environ);
  }
  if (err != 0) {
    result.err = "cannot start " + program;
    return result;
  }
  int status = 0;
  // A signal can interrupt the wait before the program has ended, so EINTR means wait again.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A program ended by a signal has no exit code and leaves the -1 in place.
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  result.out = ReadText(outPath);
  result.err = ReadText(errPath);
  return result;
}

int LineCount(const std::string& text) {
  int lines = 0;
  for (char c : text)
    lines += c == '\n';
  // Counts a last line without a newline: "a\nb" has one '\n' but gives 2.
  if (!text.empty() && text.back() != '\n') ++lines;
  return lines;
}

}  // namespace sonvia::test
