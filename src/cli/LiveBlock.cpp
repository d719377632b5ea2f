#include "LiveBlock.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include "ProgressText.h"

namespace sonvia::cli {
namespace {

std::size_t TerminalColumns(std::FILE* out) {
  winsize size{};
  if (::ioctl(::fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 1) return size.ws_col;
  return 80;
}

}  // namespace

void LiveBlock::Show(std::vector<std::string> lines) {
  lines_ = std::move(lines);
  Draw();
}

void LiveBlock::Clear() {
  // Up to the block's first line, then erase to the end of the screen.
  if (drawn_ > 0) std::fprintf(out_, "\x1b[%dA\r\x1b[J", drawn_);
  drawn_ = 0;
  std::fflush(out_);
}

void LiveBlock::Restore() {
  Draw();
}

void LiveBlock::Draw() {
  std::string text;
  if (drawn_ > 0) text = "\x1b[" + std::to_string(drawn_) + "A\r\x1b[J";
  // One column left free, so that no line wraps however the terminal counts a character.
  const std::size_t columns = TerminalColumns(out_) - 1;
  for (const std::string& line : lines_)
    text += FitColumns(line, columns) + "\n";
  std::fputs(text.c_str(), out_);
  std::fflush(out_);
  drawn_ = static_cast<int>(lines_.size());
}

}  // namespace sonvia::cli
