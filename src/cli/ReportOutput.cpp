#include "ReportOutput.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace sonvia::cli {

ReportOutput::ReportOutput(bool progress) : outIsTerminal_(::isatty(STDOUT_FILENO) == 1) {
  if (progress && ::isatty(STDERR_FILENO) == 1) block_ = std::make_unique<LiveBlock>(stderr);
}

void ReportOutput::Out(const std::string& line) {
  if (outBroken_) return;
  // The block shares the terminal only when standard output is on it too.
  const bool above = block_ && outIsTerminal_;
  if (above) block_->Clear();
  std::fputs((line + "\n").c_str(), stdout);
  if (std::fflush(stdout) != 0) {
    if (errno == EPIPE) outBroken_ = true;
    std::clearerr(stdout);
  }
  if (above) block_->Restore();
}

void ReportOutput::Err(const std::string& line) {
  if (block_) block_->Clear();
  std::fputs(("sonvia-convert: " + line + "\n").c_str(), stderr);
  std::fflush(stderr);
  if (block_) block_->Restore();
}

void ReportOutput::ShowProgress(std::vector<std::string> lines) {
  if (block_) block_->Show(std::move(lines));
}

void ReportOutput::EndProgress() {
  if (block_) block_->Clear();
  block_.reset();
}

bool ReportOutput::OutBroken() {
  if (!outBroken_) {
    // A pipe whose reading end is closed reports an error to poll before anything is written.
    pollfd fd{STDOUT_FILENO, 0, 0};
    if (::poll(&fd, 1, 0) == 1 && (fd.revents & POLLERR) != 0) outBroken_ = true;
  }
  return outBroken_;
}

}  // namespace sonvia::cli
