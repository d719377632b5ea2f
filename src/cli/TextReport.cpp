/*
 * Turns the run's events into lines of German text. Results pass through Out, which drops them
 * when quiet, while failures go straight to output_.Err and so appear even then. Progress is
 * formatted only while there is a block to show it in, and Finished takes that block away before
 * it writes the summary.
 */
#include "TextReport.h"

#include "LoudnessValues.h"
#include "MirrorTexts.h"
#include "Naming.h"
#include "ProgressText.h"

namespace sonvia::cli {
namespace {

std::string Arrow(const EntryInfo& entry) {
  return Printable(entry.source) + " -> " + Printable(entry.output);
}

}  // namespace

// A quiet report asks for no progress block, so Progress does nothing.
TextReport::TextReport(bool quiet) : output_(!quiet), quiet_(quiet) {}

void TextReport::Out(const std::string& line) {
  if (!quiet_) output_.Out(line);
}

void TextReport::Planned(const EntryInfo& entry, const std::string& remark) {
  Out(Arrow(entry) + (remark.empty() ? "" : " (" + remark + ")"));
}

void TextReport::Progress(const ProgressSnapshot& snapshot) {
  if (output_.showsProgress()) output_.ShowProgress(ProgressLines(snapshot));
}

void TextReport::Converted(const EntryInfo& entry, double, const TagReport&,
                           const std::optional<MeasuredLoudness>& loudness) {
  std::string gain;
  // Either can be missing: no measurement at all, or one without a loudness value. The line then
  // carries no gain.
  if (loudness && loudness->lufs)
    gain = " (ReplayGain " + ReplayGainText(ReplayGainDb(*loudness->lufs)) + ")";
  Out(Arrow(entry) + ": Datei erfolgreich konvertiert" + gain + ".");
}

void TextReport::Album(const AlbumLine& album) {
  // Without a loudness value the album gets no line, but its failed outputs below are still
  // reported.
  if (album.loudness.lufs) {
    Out("Album \"" + Printable(album.album) + "\" (" + std::to_string(album.tracks) +
        " Titel): ReplayGain " + ReplayGainText(ReplayGainDb(*album.loudness.lufs)) + ", Spitze " +
        PeakText(album.loudness.peak) + ".");
  }
  for (const auto& [output, reason] : album.failed) {
    output_.Err(Printable(output) + ": Die Album-Werte (ReplayGain) sind nicht geschrieben. " +
                Printable(reason));
  }
}

void TextReport::Skipped(const EntryInfo& entry) {
  Out(Arrow(entry) + ": Übersprungen, die Ausgabedatei gibt es schon.");
}

void TextReport::Failed(const EntryInfo& entry, const std::string& reason) {
  output_.Err(Printable(entry.source) + ": " + Printable(reason));
}

void TextReport::Cancelled(const EntryInfo& entry, bool incompleteRemoved) {
  const std::string file = "Unvollständige Datei \"" + Printable(FileNameOf(entry.output)) + "\"";
  if (incompleteRemoved) {
    Out(Printable(entry.source) + ": Abbgebrochen. " + file + " wurde gelöscht.");
  } else {
    // A file left behind goes to standard error, so a quiet run tells of it too.
    output_.Err(Printable(entry.source) + ": Abbgebrochen. " + file + " konnte nicht gelöscht.");
  }
}

void TextReport::Note(const EntryInfo& entry, const std::string& text) {
  // Unlike a failure, a note is held back when quiet although it goes to standard error.
  if (!quiet_) output_.Err("Hinweis: " + Printable(entry.source) + ": " + text);
}

void TextReport::Mirror(const MirrorLine& line) {
  // An up-to-date file is counted and one left alone named in the summary, unless the plan is
  // asked for.
  const bool listed = line.kind != convert::MirrorActionKind::Skip &&
                      line.kind != convert::MirrorActionKind::LeftAlone;
  if (line.planned || listed) Out(MirrorLineText(line));
}

void TextReport::Finished(const Totals& totals, int, int signal) {
  output_.EndProgress();
  if (signal != 0) output_.Err("Aktion wurde Abbgebrochen.");
  if (totals.mirror) {
    Out(MirrorCountsText(*totals.mirror));
    // A plan ends with its counts, as nothing was converted that the closing lines could sum up.
    if (totals.mirror->planned) return;
    for (const MirrorLine& line : totals.mirror->leftAlone) {
      // An item without an output in the mirror is named by its source.
      const std::string& name = line.outputShown.empty() ? line.sourceShown : line.outputShown;
      Out("Nicht angerührt: " + Printable(name) + " (" + convert::MirrorReasonText(line.reason) +
          ")");
    }
  }
  // Skipped files do not count here: 2 failed and 1 cancelled of 10 read as "3 von 10".
  const int unconverted = totals.failed + totals.cancelled;
  if (unconverted == 0) {
    // After a signal with nothing unconverted no success is claimed; the message about the cancel
    // stands alone.
    if (signal == 0) Out("Vorgang erfolgreich beendet.");
    return;
  }
  Out("Vorgang beendet. " + std::to_string(unconverted) + " von " + std::to_string(totals.total) +
      " Dateien konnten nicht konvertiert werden.");
}

}  // namespace sonvia::cli
