#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace sonvia::cli {

// A few lines at the bottom of a terminal, redrawn in place with ANSI cursor movement; other
// output goes above them.
class LiveBlock {
 public:
  explicit LiveBlock(std::FILE* terminal) : out_(terminal) {}
  LiveBlock(const LiveBlock&) = delete;
  LiveBlock& operator=(const LiveBlock&) = delete;

  // Draws lines in place of the last ones, each cut to the terminal's width.
  void Show(std::vector<std::string> lines);
  // Takes the lines away (before other output, or at the end).
  void Clear();
  // Draws the last lines again (after other output).
  void Restore();

 private:
  void Draw();
  std::FILE* out_;
  std::vector<std::string> lines_;
  int drawn_ = 0;
};

}  // namespace sonvia::cli
