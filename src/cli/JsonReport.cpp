#include "JsonReport.h"

#include "Json.h"
#include "ProgressText.h"

namespace sonvia::cli {
namespace {

JsonObject Event(const char* name, const EntryInfo& entry) {
  JsonObject object;
  object.Add("event", name);
  if (entry.number > 0) object.Add("index", entry.number);
  object.Add("source", entry.source);
  if (!entry.output.empty()) object.Add("output", entry.output);
  return object;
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
  if (s.secondsLeft) event.Add("seconds_left", *s.secondsLeft);
  event.AddRaw("running", running);
  Emit(event);
  output_.ShowProgress(ProgressLines(s));
}

void JsonReport::Converted(const EntryInfo& entry, double audioSeconds, const TagReport& tags) {
  JsonObject event = Event("done", entry);
  event.Add("message", "Datei erfolgreich konvertiert.").Add("audio_seconds", audioSeconds);
  event.AddRaw("tags", JsonObject()
                           .AddRaw("kept", JsonArray(tags.kept))
                           .AddRaw("dropped", JsonArray(tags.dropped))
                           .Add("pictures", tags.pictures)
                           .Text());
  Emit(event);
}

void JsonReport::Skipped(const EntryInfo& entry) {
  Emit(Event("skipped", entry));
}

void JsonReport::Failed(const EntryInfo& entry, const std::string& reason) {
  JsonObject event = Event("failed", entry);
  event.Add("message", "Es ist ein Fehler aufgetreten!").Add("reason", reason);
  Emit(event);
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

void JsonReport::Finished(const Totals& t, int exitCode, int signal) {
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
  Emit(event);
}

}  // namespace sonvia::cli
