/*
 * Reports a conversion run as JSON events, one object at a time, through output_. Methods about a
 * single entry start from Event(), add their own fields and hand the result to Emit(); Progress,
 * Album, Mirror and Finished start from an empty object because they are not given an EntryInfo.
 * Failed and Album also send failures as readable text through Err, and Progress feeds the
 * progress display. Loudness values are formatted by Decimal and added raw, since the numeric Add
 * would fix them at three decimals.
 */
#include "JsonReport.h"

#include <charconv>
#include <cmath>

#include "Json.h"
#include "LoudnessValues.h"
#include "MirrorTexts.h"
#include "ProgressText.h"

namespace sonvia::cli {
namespace {

// index is left out when the entry's number is not above 0, and output when it is empty, so a
// consumer has to treat both as optional.
JsonObject Event(const char* name, const EntryInfo& entry) {
  JsonObject object;
  object.Add("event", name);
  if (entry.number > 0) object.Add("index", entry.number);
  object.Add("source", entry.source);
  if (!entry.output.empty()) object.Add("output", entry.output);
  return object;
}

// A number with the given decimals ("-7.23"), or null.
std::string Decimal(std::optional<double> value, int decimals) {
  if (!value || !std::isfinite(*value)) return "null";
  char buffer[64];
  // to_chars ignores the locale, so the decimal separator is a point, as JSON requires. It writes
  // no terminating NUL, hence the string is built up to r.ptr. With two decimals, -7.234 becomes
  // -7.23.
  const auto r =
      std::to_chars(buffer, buffer + sizeof buffer, *value, std::chars_format::fixed, decimals);
  return std::string(buffer, r.ptr);
}

// Without a loudness there is no gain, and Decimal turns that into null; the keys of TrackValues
// are therefore present even when a value is missing.
std::optional<double> GainOf(const MeasuredLoudness& l) {
  if (!l.lufs) return std::nullopt;
  return ReplayGainDb(*l.lufs);
}

// {"loudness": -18.2, "track_gain": 0.2, "track_peak": 0.98}
std::string TrackValues(const MeasuredLoudness& l) {
  return JsonObject()
      .AddRaw("loudness", Decimal(l.lufs, 2))
      .AddRaw("track_gain", Decimal(GainOf(l), 2))
      .AddRaw("track_peak", Decimal(l.peak, 6))
      .Text();
}

std::string JsonArray(const std::vector<std::string>& texts) {
  std::string array = "[";
  for (const std::string& text : texts)
    array += (array.size() > 1 ? "," : "") + JsonString(text);
  return array + "]";
}

}  // namespace

void JsonReport::Emit(const JsonObject& object) {
  output_.Out(object.Text());
}

void JsonReport::Planned(const EntryInfo& entry, const std::string& remark) {
  JsonObject event = Event("planned", entry);
  // Only the presence of a remark counts here; its text is not put out.
  event.Add("exists", !remark.empty());
  Emit(event);
}

void JsonReport::Started(const EntryInfo& entry) {
  Emit(Event("started", entry));
}

void JsonReport::Progress(const ProgressSnapshot& s) {
  std::string running = "[";
  for (const RunningFile& file : s.running) {
    if (running.size() > 1) running += ',';
    running += JsonObject().Add("index", file.number).Add("percent", file.percent).Text();
  }
  running += "]";
  JsonObject event;
  event.Add("event", "progress")
      .Add("percent", s.overallPercent)
      .Add("done", s.ended)
      .Add("total", s.found)
      .Add("total_known", s.allFound)
      .Add("speed", s.speed);
  // With no estimate the key is missing, not null.
  if (s.secondsLeft) event.Add("seconds_left", *s.secondsLeft);
  event.AddRaw("running", running);
  Emit(event);
  output_.ShowProgress(ProgressLines(s));
}

void JsonReport::Converted(const EntryInfo& entry, double audioSeconds, const TagReport& tags,
                           const std::optional<MeasuredLoudness>& loudness) {
  JsonObject event = Event("done", entry);
  event.Add("message", "Datei erfolgreich konvertiert.").Add("audio_seconds", audioSeconds);
  event.AddRaw("tags", JsonObject()
                           .AddRaw("kept", JsonArray(tags.kept))
                           .AddRaw("dropped", JsonArray(tags.dropped))
                           .Add("pictures", tags.pictures)
                           .Text());
  // Without a measurement the whole key is missing, while a measurement that lacks a value holds
  // null for it.
  if (loudness) event.AddRaw("replaygain", TrackValues(*loudness));
  Emit(event);
}

void JsonReport::Album(const AlbumLine& album) {
  JsonObject event;
  event.Add("event", "album")
      .Add("folder", album.folder)
      .Add("album", album.album)
      .Add("album_artist", album.albumArtist)
      .Add("tracks", album.tracks)
      .AddRaw("loudness", Decimal(album.loudness.lufs, 2))
      .AddRaw("album_gain", Decimal(GainOf(album.loudness), 2))
      .AddRaw("album_peak", Decimal(album.loudness.peak, 6))
      .AddRaw("written", JsonArray(album.written));
  std::string failed = "[";
  // A failed output is reported twice, as an object in the event's array and as a text line
  // through Err. The Err lines come before the event, which is emitted after the loop.
  for (const auto& [output, reason] : album.failed) {
    if (failed.size() > 1) failed += ',';
    failed += JsonObject().Add("output", output).Add("reason", reason).Text();
    output_.Err(Printable(output) + ": Die Album-Werte (ReplayGain) sind nicht geschrieben. " +
                Printable(reason));
  }
  event.AddRaw("failed", failed + "]");
  Emit(event);
}

void JsonReport::Skipped(const EntryInfo& entry) {
  Emit(Event("skipped", entry));
}

void JsonReport::Failed(const EntryInfo& entry, const std::string& reason) {
  JsonObject event = Event("failed", entry);
  event.Add("message", "Es ist ein Fehler aufgetreten!").Add("reason", reason);
  Emit(event);
  // The event keeps path and reason as they are, because JsonString does its own escaping; the
  // plain text line goes through Printable instead.
  output_.Err(Printable(entry.source) + ": " + Printable(reason));
}

void JsonReport::Cancelled(const EntryInfo& entry, bool incompleteRemoved) {
  JsonObject event = Event("cancelled", entry);
  event.Add("incomplete_removed", incompleteRemoved);
  Emit(event);
}

void JsonReport::Note(const EntryInfo& entry, const std::string& text) {
  JsonObject event = Event("note", entry);
  event.Add("text", text);
  Emit(event);
}

void JsonReport::Mirror(const MirrorLine& line) {
  // planned wins over the kind, so an action that is only planned is not reported as done.
  // Otherwise the kinds MirrorChanges() accepts are done and the others skipped.
  const char* name = line.planned ? "planned" : MirrorChanges(line.kind) ? "done" : "skipped";
  JsonObject event;
  event.Add("event", name).Add("index", line.number);
  if (!line.source.empty()) event.Add("source", line.source);
  if (!line.output.empty()) event.Add("output", line.output);
  event.Add("action", MirrorActionName(line.kind)).Add("reason", MirrorReasonName(line.reason));
  if (!line.error.empty()) event.Add("error", line.error);
  if (line.audioSeconds > 0) event.Add("audio_seconds", line.audioSeconds);
  if (line.loudness) event.AddRaw("replaygain", TrackValues(*line.loudness));
  Emit(event);
}

namespace {
// {"convert": 2, ...} and the files left alone.
void AddMirror(JsonObject& event, const MirrorTotals& m) {
  JsonObject counts;
  // The position in counts is the numeric value of a MirrorActionKind, so the array and the enum
  // must keep the same order. Kinds with a count of 0 are written too, so a consumer finds the
  // same keys in each mirror summary.
  for (std::size_t k = 0; k < m.counts.size(); ++k)
    counts.Add(MirrorActionName(static_cast<convert::MirrorActionKind>(k)), m.counts[k]);
  std::string leftAlone = "[";
  for (const MirrorLine& line : m.leftAlone) {
    if (leftAlone.size() > 1) leftAlone += ',';
    JsonObject file;
    if (!line.source.empty()) file.Add("source", line.source);
    if (!line.output.empty()) file.Add("output", line.output);
    file.Add("reason", MirrorReasonName(line.reason));
    leftAlone += file.Text();
  }
  event.AddRaw("mirror", counts.Text()).AddRaw("left_alone", leftAlone + "]");
  event.Add("planned", m.planned);
}
}  // namespace

// interrupted is true for a signal number other than 0; exit_status repeats the code passed in and
// is not derived from the signal here.
void JsonReport::Finished(const Totals& t, int exitCode, int signal) {
  // The progress display has to end before the summary is put out.
  output_.EndProgress();
  JsonObject event;
  event.Add("event", "summary")
      .Add("total", t.total)
      .Add("converted", t.converted)
      .Add("failed", t.failed)
      .Add("skipped", t.skipped)
      .Add("cancelled", t.cancelled)
      .Add("audio_seconds", t.audioSeconds)
      .Add("seconds", t.wallSeconds)
      .Add("interrupted", signal != 0)
      .Add("exit_status", exitCode);
  // The keys mirror, left_alone and planned appear only when the totals carry mirror figures.
  if (t.mirror) AddMirror(event, *t.mirror);
  Emit(event);
}

}  // namespace sonvia::cli
