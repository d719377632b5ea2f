#pragma once

#include <memory>
#include <string>
#include <vector>

#include "LiveBlock.h"

namespace sonvia::cli {

// Where a report writes: whole lines on standard output and standard error, and the progress
// block on standard error when it is a terminal (lines of either go above the block). Notes
// when the reader of standard output has gone (a closed pipe: EPIPE, as SIGPIPE is ignored).
class ReportOutput {
 public:
  // progress: draw the block when standard error is a terminal.
  explicit ReportOutput(bool progress);
  ReportOutput(const ReportOutput&) = delete;
  ReportOutput& operator=(const ReportOutput&) = delete;

  // line without its line break; nothing once standard output is broken.
  void Out(const std::string& line);
  // "sonvia-convert: " and line.
  void Err(const std::string& line);
  bool showsProgress() const { return block_ != nullptr; }
  void ShowProgress(std::vector<std::string> lines);
  // Takes the block away for good.
  void EndProgress();
  // True once a write to standard output failed with EPIPE or its pipe has no reader left.
  bool OutBroken();

 private:
  std::unique_ptr<LiveBlock> block_;
  bool outIsTerminal_;
  bool outBroken_ = false;
};

}  // namespace sonvia::cli
