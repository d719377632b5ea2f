#pragma once
// The words of a mirror run's lines and summary, for people and for programs.

#include <string>

#include "MirrorPlan.h"
#include "Report.h"

namespace sonvia::cli {

// German, what was done: "konvertiert", "Tags geschrieben"...
const char* MirrorDoneText(convert::MirrorActionKind kind);
// For --json: "convert", "reconvert", "retag", "copy", "remove", "orphan", "skip",
// "left_alone", "failed".
const char* MirrorActionName(convert::MirrorActionKind kind);
// For --json: "new_source", "tags_changed"...
const char* MirrorReasonName(convert::MirrorReason reason);
// True for what changes the mirror (convert, reconvert, retag, copy, remove).
bool MirrorChanges(convert::MirrorActionKind kind);

// "konvertieren: Album/1.flac -> Album/1.mp3 (neue Datei)" for a plan; "Tags geschrieben:
// Album/1.flac -> Album/1.mp3" for what was done; the mirror's file alone where there is no
// source.
std::string MirrorLineText(const MirrorLine& line);
// "Spiegel: 2 konvertiert, 0 neu konvertiert, ..." (the plan: "Plan: 2 konvertieren, ...").
std::string MirrorCountsText(const MirrorTotals& totals);

}  // namespace sonvia::cli
