#include "EncoderProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <vector>

#include "CommandLine.h"
#include "ProgramLookup.h"
#include "WavHeader.h"

namespace sonvia {

namespace {

constexpr std::uint32_t kUnknownSize = 0xFFFFFFFF;
constexpr int kPollSliceMs = 100;  // how often a blocked wait looks at its stop token
constexpr int kGraceMs = 500;      // after closing the input, before SIGTERM
constexpr int kTermMs = 1500;      // after SIGTERM, before SIGKILL

// A descriptor that becomes readable when the process ends; invalid where the kernel lacks it.
UniqueFd OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
  return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#else
  (void)pid;
  return UniqueFd();
#endif
}

void SleepMs(int ms) {
  timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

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
  if (fd.Get() > 2) return fd;
  return UniqueFd(::fcntl(fd.Get(), F_DUPFD_CLOEXEC, 3));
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

  // stdin from inputFd, stdout and stderr to /dev/null, handed as its number, every other
  // descriptor closed; default signals (a file size limit ends it with SIGXFSZ), nothing
  // blocked.
  bool Prepare(int inputFd, int handedFd, int handedAs) {
    sigset_t defaults;
    sigset_t none;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    sigemptyset(&none);
    return posix_spawn_file_actions_adddup2(&actions_, inputFd, 0) == 0 &&
           posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0) == 0 &&
           posix_spawn_file_actions_addopen(&actions_, 2, "/dev/null", O_WRONLY, 0) == 0 &&
           CloseAllAbove2(handedFd, handedAs) &&
           posix_spawnattr_setsigdefault(&attr_, &defaults) == 0 &&
           posix_spawnattr_setsigmask(&attr_, &none) == 0 &&
           posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) == 0;
  }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attr() const { return &attr_; }

 private:
  // Descriptors a launcher left open without close-on-exec must not reach the encoder. handedFd
  // (above handedAs, so that the dup2 always takes effect) becomes handedAs first.
  bool CloseAllAbove2(int handedFd, int handedAs) {
    if (handedFd < 0) return posix_spawn_file_actions_addclosefrom_np(&actions_, 3) == 0;
    if (posix_spawn_file_actions_adddup2(&actions_, handedFd, handedAs) != 0) return false;
    for (int fd = 3; fd < handedAs; ++fd) {
      if (posix_spawn_file_actions_addclose(&actions_, fd) != 0) return false;
    }
    return posix_spawn_file_actions_addclosefrom_np(&actions_, handedAs + 1) == 0;
  }

  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
};

}  // namespace

std::unique_ptr<EncoderProcess> EncoderProcess::Start(const std::string& commandLine,
                                                      const PcmFormat& format,
                                                      const HandedFd& handed) {
  std::vector<std::string> args = SplitCommandLine(commandLine);
  if (args.empty() || (handed.fd >= 0 && handed.childFd < 3)) return nullptr;
  const std::string program = FindProgram(args[0]);
  if (program.empty()) return nullptr;
  IgnoreSigpipe();

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return nullptr;
  UniqueFd readEnd = AboveStandardFds(UniqueFd(fds[0]));
  UniqueFd writeEnd(fds[1]);
  // A copy of the handed descriptor numbered above the one it becomes in the encoder.
  UniqueFd handedCopy;
  if (handed.fd >= 0) {
    handedCopy.Reset(::fcntl(handed.fd, F_DUPFD_CLOEXEC, handed.childFd + 1));
    if (!handedCopy.Valid()) return nullptr;
  }
  SpawnSetup setup;
  if (!readEnd.Valid() || !setup.Prepare(readEnd.Get(), handedCopy.Get(), handed.childFd))
    return nullptr;

  std::vector<std::string> env = EncoderEnvironment();
  std::vector<char*> argv = PointersTo(args);
  std::vector<char*> envp = PointersTo(env);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), setup.actions(), setup.attr(), argv.data(), envp.data()) !=
      0) {
    return nullptr;
  }
  // The encoder's end of the pipe stays blocking; ours never blocks, so a stop can be seen.
  ::fcntl(writeEnd.Get(), F_SETFL, ::fcntl(writeEnd.Get(), F_GETFL) | O_NONBLOCK);
  std::unique_ptr<EncoderProcess> process(
      new EncoderProcess(pid, std::move(writeEnd), OpenPidFd(pid)));
  const auto header = MakeWavHeader(format.channels, format.rate, format.bitsPerSample,
                                    kUnknownSize, kUnknownSize, format.floatSamples);
  process->Write(header.data(), header.size());
  return process;
}

EncoderProcess::~EncoderProcess() {
  if (pid_ > 0 && !reaped_) Terminate();
}

bool EncoderProcess::Write(const void* data, std::size_t size, std::stop_token stop) {
  if (failed_ || !input_.Valid()) return false;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t written = ::write(input_.Get(), bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN && WaitWritable(stop)) continue;
      if (errno != EAGAIN) {
        failed_ = true;  // EPIPE: the encoder stopped taking sound before the end
        input_.Reset();
      }
      return false;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool EncoderProcess::WaitWritable(const std::stop_token& stop) {
  pollfd pfd{input_.Get(), POLLOUT, 0};
  while (!stop.stop_requested()) {
    const int ready = ::poll(&pfd, 1, kPollSliceMs);
    if (ready > 0) return true;  // writable, or an error the next write reports
    if (ready < 0 && errno != EINTR) return false;
  }
  return false;
}

bool EncoderProcess::WaitForExit(int timeoutMs, const std::stop_token& stop) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!reaped_) {
    pid_t result = ::waitpid(pid_, &status_, WNOHANG);
    if (result < 0 && errno == EINTR) continue;
    if (result != 0) {
      reaped_ = true;  // ended, or no longer ours to wait for
      if (result < 0) status_ = -1;
      break;
    }
    if (stop.stop_requested()) return false;
    int slice = kPollSliceMs;
    if (timeoutMs >= 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      slice = static_cast<int>(std::min<long long>(slice, left));
    }
    if (exitFd_.Valid()) {
      pollfd pfd{exitFd_.Get(), POLLIN, 0};
      ::poll(&pfd, 1, slice);
    } else {
      SleepMs(std::min(slice, 10));
    }
  }
  return true;
}

bool EncoderProcess::Stop(std::stop_token stop) {
  if (pid_ <= 0) return false;
  input_.Reset();
  if (!reaped_ && !WaitForExit(-1, stop)) {
    Terminate();
    return false;
  }
  return status_ >= 0 && !failed_ && WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
}

void EncoderProcess::Terminate() {
  input_.Reset();
  if (pid_ <= 0 || reaped_) return;
  if (WaitForExit(kGraceMs, {})) return;
  ::kill(pid_, SIGTERM);
  if (WaitForExit(kTermMs, {})) return;
  ::kill(pid_, SIGKILL);
  WaitForExit(-1, {});
}

}  // namespace sonvia
