/*
 * Turns signals and wake-ups into bytes in one pipe, so that a single poll waits for both.
 * OnSignal writes the signal's number and Wake writes 0; Wait empties the pipe and returns the
 * first byte that is not 0. The pipe and the previous handlers are globals, which a second
 * SignalPipe would overwrite.
 */
#include "SignalPipe.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace sonvia::cli {
namespace {

int gPipe[2] = {-1, -1};
struct sigaction gOldInt {};
struct sigaction gOldTerm {};
struct sigaction gOldHup {};

constexpr char kWakeByte = 0;

extern "C" void OnSignal(int signal) {
  // write may change errno under the code that was interrupted.
  const int saved = errno;
  const char byte = static_cast<char>(signal);
  [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &byte, 1);
  errno = saved;
}

bool Install(int signal, struct sigaction* old) {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return ::sigaction(signal, &action, old) == 0;
}

}  // namespace

SignalPipe::SignalPipe() {
  // Non-blocking, so that a full pipe cannot hold up the handler and Wait can read until nothing
  // is left.
  if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  // A closed terminal (SIGHUP) ends the run as SIGTERM does.
  ok_ = Install(SIGINT, &gOldInt) && Install(SIGTERM, &gOldTerm) && Install(SIGHUP, &gOldHup);
}

SignalPipe::~SignalPipe() {
  ::sigaction(SIGINT, &gOldInt, nullptr);
  ::sigaction(SIGTERM, &gOldTerm, nullptr);
  ::sigaction(SIGHUP, &gOldHup, nullptr);
  for (int& fd : gPipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void SignalPipe::Wake() {
  [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &kWakeByte, 1);
}

int SignalPipe::Wait(int timeoutMs) {
  pollfd fd{gPipe[0], POLLIN, 0};
  if (::poll(&fd, 1, timeoutMs) <= 0) return 0;
  int signal = 0;
  char bytes[64];
  ssize_t n = 0;
  // Reading goes on after a signal is found, which discards later ones: the bytes 0, 15, 2 return
  // 15.
  while ((n = ::read(gPipe[0], bytes, sizeof bytes)) > 0) {
    for (ssize_t i = 0; i < n && signal == 0; ++i)
      signal = bytes[i];
  }
  return signal;
}

}  // namespace sonvia::cli
