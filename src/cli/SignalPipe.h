#pragma once

namespace sonvia::cli {

// SIGINT, SIGTERM and SIGHUP, and the conversions' ends, as bytes in one pipe that the main loop
// waits on. The signal handler does nothing but write(2) to the pipe. One per program.
class SignalPipe {
 public:
  // Opens the pipe and installs the handlers; the previous handlers come back on destruction.
  SignalPipe();
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;
  ~SignalPipe();

  bool ok() const { return ok_; }
  // Wakes Wait from any thread.
  void Wake();
  // Waits until woken, a signal came or timeoutMs passed (-1: no limit). Returns the first
  // signal that came since the last call, 0 for none.
  int Wait(int timeoutMs);

 private:
  bool ok_ = false;
};

}  // namespace sonvia::cli
