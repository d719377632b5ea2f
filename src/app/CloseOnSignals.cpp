/*
 * Turns a signal into an ordinary close through a pipe: the handler writes a byte, the notifier
 * sees it in the event loop, and Close drains the pipe and closes the windows.
 */
#include "CloseOnSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <array>

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};
int pipeFds[2] = {-1, -1};
struct sigaction previous[kSignals.size()];

void OnSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &byte, 1);
  errno = saved;
}

}  // namespace

CloseOnSignals::CloseOnSignals(QWidget& mainWindow) : window_(mainWindow) {
  // Non-blocking at both ends: a full pipe cannot stall the handler, and the drain in Close ends
  // once the pipe is empty.
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { Close(); });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kSignals.size(); ++i)
    ::sigaction(kSignals[i], &action, &previous[i]);
}

CloseOnSignals::~CloseOnSignals() {
  if (notifier_ == nullptr) return;
  // The handlers go back before the pipe is closed, so that OnSignal does not write to a closed
  // descriptor.
  for (std::size_t i = 0; i < kSignals.size(); ++i)
    ::sigaction(kSignals[i], &previous[i], nullptr);
  delete notifier_;
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  pipeFds[0] = pipeFds[1] = -1;
}

void CloseOnSignals::Close() {
  char bytes[64];
  while (::read(pipeFds[0], bytes, sizeof bytes) > 0) {
  }
  // A modal window (a message box, the settings) would hold the end until it is answered.
  for (int i = 0; i < 16; ++i) {
    QWidget* modal = QApplication::activeModalWidget();
    // A window that refuses to close ends the loop.
    if (modal == nullptr || modal == &window_ || !modal->close()) break;
  }
  window_.close();
}
