#pragma once

#include <string>
#include <vector>

#include "Report.h"

namespace sonvia::cli {

// "63,2× Echtzeit": seconds of sound per second, with a decimal comma.
std::string SpeedText(double speed);
// "0:42", "12:05", "1:02:03".
std::string DurationText(double seconds);
// "Gesamt: 37% | 5 von 15 Dateien | 63,2× Echtzeit | noch 0:42"; "von 15+" while the inputs
// are still being walked, no time left before it can be estimated.
std::string OverallLine(const ProgressSnapshot& snapshot);
// " 42% song.flac": one running conversion, by the source's file name.
std::string RunningLine(const RunningFile& file);
// The progress block: a RunningLine per running conversion, then the OverallLine.
std::vector<std::string> ProgressLines(const ProgressSnapshot& snapshot);
// text with every control character (a line break, an escape sequence) shown as '?', so that a
// file name cannot break a line or steer the terminal.
std::string Printable(const std::string& text);
// text cut to at most columns characters (UTF-8), ending in "…" when cut.
std::string FitColumns(const std::string& text, std::size_t columns);

}  // namespace sonvia::cli
