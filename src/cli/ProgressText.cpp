/*
 * Formats progress figures as German text and makes strings fit for a terminal. ProgressLines puts
 * the running files first and the overall line last; control characters in file names are replaced
 * on the way, while cutting to a width is left to callers of FitColumns.
 */
#include "ProgressText.h"

#include <cmath>
#include <cstdio>

#include "Naming.h"

namespace sonvia::cli {

std::string SpeedText(double speed) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", std::isfinite(speed) ? speed : 0.0);
  std::string s = text;
  // If the locale already writes a comma, no dot is found and the text stays as it is.
  if (const std::size_t dot = s.find('.'); dot != std::string::npos) s[dot] = ',';
  return s + "× Echtzeit";
}

std::string DurationText(double seconds) {
  // Rounded before it is split, so 59.6 seconds give "1:00" and not "0:60". Negative or non-finite
  // values become 0.
  const long total = std::isfinite(seconds) && seconds > 0 ? std::lround(seconds) : 0;
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  }
  return text;
}

std::string OverallLine(const ProgressSnapshot& s) {
  std::string line = "Gesamt: " + std::to_string(s.overallPercent) + "% | " +
                     std::to_string(s.ended) + " von " + std::to_string(s.found) +
                     (s.allFound ? "" : "+") + " Dateien | " + SpeedText(s.speed);
  if (s.secondsLeft) line += " | noch " + DurationText(*s.secondsLeft);
  return line;
}

std::string RunningLine(const RunningFile& file) {
  char percent[16];
  std::snprintf(percent, sizeof percent, "%3d%% ", file.percent);
  return percent + Printable(FileNameOf(file.source));
}

std::vector<std::string> ProgressLines(const ProgressSnapshot& snapshot) {
  std::vector<std::string> lines;
  for (const RunningFile& file : snapshot.running)
    lines.push_back(RunningLine(file));
  lines.push_back(OverallLine(snapshot));
  return lines;
}

std::string Printable(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    // Without the cast, bytes of UTF-8 characters would be negative where char is signed, and
    // would turn into '?' as well.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return out;
}

std::string FitColumns(const std::string& text, std::size_t columns) {
  if (columns == 0) return {};
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Continuation bytes of a UTF-8 character are not counted, so a cut never falls inside one.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (++chars == columns) {
      // Room for this character and no more: cut here unless it is the last one.
      std::size_t next = i + 1;
      while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
        ++next;
      // Text that just fits is kept whole: "Gesamt" stays for 6 columns, but becomes "Ges…" for 4,
      // the ellipsis taking the last column.
      if (next == text.size()) return text;
      return text.substr(0, i) + "…";
    }
  }
  return text;
}

}  // namespace sonvia::cli
