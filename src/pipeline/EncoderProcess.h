#pragma once

#include <sys/types.h>
#include <sys/wait.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>

#include "UniqueFd.h"

namespace sonvia {

// The PCM format announced to an encoder in its WAV header.
struct PcmFormat {
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::uint16_t bitsPerSample = 16;
  bool floatSamples = false;  // 32-bit float
};

// A descriptor of ours handed to an encoder on purpose (an unnamed output file it opens as
// /proc/self/fd/N): the encoder gets it as number childFd.
struct HandedFd {
  int fd = -1;  // -1: none
  int childFd = 3;
};

// An outside encoder program reading a WAV stream on its standard input. Started directly (no
// shell) with LC_ALL=C.UTF-8, SIGPIPE and SIGXFSZ at their defaults and no signal blocked; its
// standard output and error go to /dev/null, and it inherits no other descriptor than the one
// handed to it (whatever our own launcher left open). Every wait honours a stop token, so an
// encoder that stops reading or never exits cannot hold its caller.
class EncoderProcess {
 public:
  // Null when the command line names no program that could be started, or handed.childFd is
  // below 3. Writes the WAV header (both size fields 0xFFFFFFFF) at once.
  static std::unique_ptr<EncoderProcess> Start(const std::string& commandLine,
                                               const PcmFormat& format,
                                               const HandedFd& handed = {});

  EncoderProcess(const EncoderProcess&) = delete;
  EncoderProcess& operator=(const EncoderProcess&) = delete;
  // Ends the encoder if Stop was not called: closes its input, then terminates it if it does
  // not end by itself soon, and reaps it.
  ~EncoderProcess();

  // Writes all bytes to the encoder. False when the encoder stopped reading (further writes are
  // skipped) or when stop was requested before everything was written.
  bool Write(const void* data, std::size_t size, std::stop_token stop = {});
  // Closes the input and waits for the encoder to end. True when it took all the sound and
  // exited with status 0. A stop requested while waiting terminates it (false).
  bool Stop(std::stop_token stop = {});
  // Closes the input, gives the encoder a short grace period, then SIGTERM, then SIGKILL.
  void Terminate();

  bool failed() const { return failed_; }
  pid_t pid() const { return pid_; }
  // The signal that ended the encoder (SIGXFSZ: its output reached the file size limit); 0
  // while it runs or when it exited.
  int endSignal() const {
    return reaped_ && status_ >= 0 && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
  }

 private:
  EncoderProcess(pid_t pid, UniqueFd input, UniqueFd exitFd)
      : pid_(pid), input_(std::move(input)), exitFd_(std::move(exitFd)) {}
  bool WaitWritable(const std::stop_token& stop);
  // Waits up to timeoutMs (-1: until it ends or stop is requested) and reaps it.
  bool WaitForExit(int timeoutMs, const std::stop_token& stop);

  pid_t pid_ = -1;
  UniqueFd input_;
  UniqueFd exitFd_;  // a pidfd: readable once the process has ended (invalid where unsupported)
  int status_ = 0;
  bool reaped_ = false;
  bool failed_ = false;
};

}  // namespace sonvia
