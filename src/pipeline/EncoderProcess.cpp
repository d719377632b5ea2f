#include "EncoderProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include "CommandLine.h"
#include "ProgramLookup.h"
#include "WavHeader.h"

namespace sonvia {

namespace {

constexpr std::uint32_t kUnknownSize = 0xFFFFFFFF;

// A dead encoder must turn writes into EPIPE rather than kill the program.
void IgnoreSigpipe() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction current {};
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
      ::signal(SIGPIPE, SIG_IGN);
    }
  });
}

// Keeps fd clear of 0, 1 and 2 so that the child's dup2 onto them always takes effect.
UniqueFd AboveStandardFds(UniqueFd fd) {
  if (fd.get() > 2) return fd;
  return UniqueFd(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3));
}

std::vector<char*> PointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts)
    pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Spawn attributes and file actions, destroyed with the object.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attr_);
    posix_spawn_file_actions_destroy(&actions_);
  }

  // stdin from inputFd, stdout and stderr to /dev/null, default signals, nothing blocked.
  bool Prepare(int inputFd) {
    sigset_t defaults;
    sigset_t none;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&none);
    return posix_spawn_file_actions_adddup2(&actions_, inputFd, 0) == 0 &&
           posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0) == 0 &&
           posix_spawn_file_actions_addopen(&actions_, 2, "/dev/null", O_WRONLY, 0) == 0 &&
           posix_spawnattr_setsigdefault(&attr_, &defaults) == 0 &&
           posix_spawnattr_setsigmask(&attr_, &none) == 0 &&
           posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) == 0;
  }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attr() const { return &attr_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
};

}  // namespace

std::unique_ptr<EncoderProcess> EncoderProcess::Start(const std::string& commandLine,
                                                      const PcmFormat& format) {
  std::vector<std::string> args = SplitCommandLine(commandLine);
  if (args.empty()) return nullptr;
  const std::string program = FindProgram(args[0]);
  if (program.empty()) return nullptr;
  IgnoreSigpipe();

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return nullptr;
  UniqueFd readEnd = AboveStandardFds(UniqueFd(fds[0]));
  UniqueFd writeEnd(fds[1]);
  SpawnSetup setup;
  if (!readEnd.valid() || !setup.Prepare(readEnd.get())) return nullptr;

  std::vector<std::string> env = EncoderEnvironment();
  std::vector<char*> argv = PointersTo(args);
  std::vector<char*> envp = PointersTo(env);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), setup.actions(), setup.attr(), argv.data(), envp.data()) !=
      0) {
    return nullptr;
  }
  std::unique_ptr<EncoderProcess> process(new EncoderProcess(pid, std::move(writeEnd)));
  const auto header =
      MakeWavHeader(format.channels, format.rate, format.bitsPerSample, kUnknownSize, kUnknownSize);
  process->Write(header.data(), header.size());
  return process;
}

EncoderProcess::~EncoderProcess() {
  if (pid_ > 0) Stop();
}

void EncoderProcess::Write(const void* data, std::size_t size) {
  if (failed_ || !input_.valid()) return;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t written = ::write(input_.get(), bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      failed_ = true;  // EPIPE: the encoder stopped taking sound before the end
      input_.Reset();
      return;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

bool EncoderProcess::Stop() {
  if (pid_ <= 0) return false;
  input_.Reset();
  int status = 0;
  pid_t result = -1;
  do {
    result = ::waitpid(pid_, &status, 0);
  } while (result < 0 && errno == EINTR);
  pid_ = -1;
  return result > 0 && !failed_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace sonvia
