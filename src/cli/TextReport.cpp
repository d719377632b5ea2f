#include "TextReport.h"

#include <cstdio>

#include "Naming.h"
#include "ProgressText.h"

namespace sonvia::cli {
namespace {

std::string Arrow(const EntryInfo& entry) {
  return Printable(entry.source) + " -> " + Printable(entry.output);
}

}  // namespace

TextReport::TextReport(bool terminal, bool quiet) : quiet_(quiet) {
  if (terminal && !quiet) block_ = std::make_unique<LiveBlock>(stdout);
}

void TextReport::Out(const std::string& line) {
  if (quiet_) return;
  if (block_) block_->Clear();
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
  if (block_) block_->Restore();
}

void TextReport::Err(const std::string& line) {
  if (block_) block_->Clear();
  std::fputs(("sonvia-convert: " + line + "\n").c_str(), stderr);
  std::fflush(stderr);
  if (block_) block_->Restore();
}

void TextReport::Planned(const EntryInfo& entry, const std::string& remark) {
  Out(Arrow(entry) + (remark.empty() ? "" : " (" + remark + ")"));
}

void TextReport::Progress(const ProgressSnapshot& snapshot) {
  if (!block_) return;
  std::vector<std::string> lines;
  for (const RunningFile& file : snapshot.running)
    lines.push_back(RunningLine(file));
  lines.push_back(OverallLine(snapshot));
  block_->Show(std::move(lines));
}

void TextReport::Converted(const EntryInfo& entry, double) {
  Out(Arrow(entry) + ": Datei erfolgreich konvertiert.");
}

void TextReport::Skipped(const EntryInfo& entry) {
  Out(Arrow(entry) + ": Übersprungen, die Ausgabedatei gibt es schon.");
}

void TextReport::Failed(const EntryInfo& entry, const std::string& reason) {
  if (entry.number > 0) Out(Printable(entry.source) + ": Es ist ein Fehler aufgetreten!");
  Err(Printable(entry.source) + ": " + Printable(reason));
}

void TextReport::Cancelled(const EntryInfo& entry, bool incompleteRemoved) {
  const std::string file = "Unvollständige Datei \"" + Printable(FileNameOf(entry.output)) + "\"";
  if (incompleteRemoved) {
    Out(Printable(entry.source) + ": Abbgebrochen. " + file + " wurde gelöscht.");
  } else {
    Err(Printable(entry.source) + ": Abbgebrochen. " + file + " konnte nicht gelöscht.");
  }
}

void TextReport::Note(const EntryInfo& entry, const std::string& text) {
  if (quiet_) return;
  if (block_) block_->Clear();
  std::fputs(("Hinweis: " + Printable(entry.source) + ": " + text + "\n").c_str(), stderr);
  std::fflush(stderr);
  if (block_) block_->Restore();
}

void TextReport::Finished(const Totals& totals, int, int signal) {
  if (block_) block_->Clear();
  block_.reset();
  if (signal != 0) Err("Aktion wurde Abbgebrochen.");
  const int unconverted = totals.failed + totals.cancelled;
  if (unconverted == 0) {
    if (signal == 0) Out("Vorgang erfolgreich beendet.");
    return;
  }
  Out("Vorgang beendet. " + std::to_string(unconverted) + " von " + std::to_string(totals.total) +
      " Dateien konnten nicht konvertiert werden.");
}

}  // namespace sonvia::cli
