#include "MirrorTexts.h"

#include "ProgressText.h"

namespace sonvia::cli {

using convert::MirrorActionKind;
using convert::MirrorReason;

const char* MirrorDoneText(MirrorActionKind kind) {
  switch (kind) {
    case MirrorActionKind::Convert:
      return "konvertiert";
    case MirrorActionKind::Reconvert:
      return "neu konvertiert";
    case MirrorActionKind::Retag:
      return "Tags geschrieben";
    case MirrorActionKind::Copy:
      return "kopiert";
    case MirrorActionKind::Remove:
      return "entfernt";
    case MirrorActionKind::Orphan:
      return "verwaist";
    case MirrorActionKind::Skip:
      return "aktuell";
    case MirrorActionKind::LeftAlone:
      return "nicht angerührt";
    case MirrorActionKind::Failed:
      return "fehlgeschlagen";
  }
  return "";
}

const char* MirrorActionName(MirrorActionKind kind) {
  switch (kind) {
    case MirrorActionKind::Convert:
      return "convert";
    case MirrorActionKind::Reconvert:
      return "reconvert";
    case MirrorActionKind::Retag:
      return "retag";
    case MirrorActionKind::Copy:
      return "copy";
    case MirrorActionKind::Remove:
      return "remove";
    case MirrorActionKind::Orphan:
      return "orphan";
    case MirrorActionKind::Skip:
      return "skip";
    case MirrorActionKind::LeftAlone:
      return "left_alone";
    case MirrorActionKind::Failed:
      return "failed";
  }
  return "";
}

const char* MirrorReasonName(MirrorReason reason) {
  switch (reason) {
    case MirrorReason::NewSource:
      return "new_source";
    case MirrorReason::OutputMissing:
      return "output_missing";
    case MirrorReason::AudioChanged:
      return "audio_changed";
    case MirrorReason::SettingsChanged:
      return "settings_changed";
    case MirrorReason::TagsChanged:
      return "tags_changed";
    case MirrorReason::PictureChanged:
      return "picture_changed";
    case MirrorReason::SourceGone:
      return "source_gone";
    case MirrorReason::UpToDate:
      return "up_to_date";
    case MirrorReason::NotMadeHere:
      return "not_made_here";
    case MirrorReason::ChangedByUser:
      return "changed_by_user";
    case MirrorReason::Unnamed:
      return "unnamed";
  }
  return "";
}

bool MirrorChanges(MirrorActionKind kind) {
  switch (kind) {
    case MirrorActionKind::Convert:
    case MirrorActionKind::Reconvert:
    case MirrorActionKind::Retag:
    case MirrorActionKind::Copy:
    case MirrorActionKind::Remove:
      return true;
    default:
      return false;
  }
}

std::string MirrorLineText(const MirrorLine& line) {
  std::string text =
      line.planned ? convert::MirrorActionText(line.kind) : MirrorDoneText(line.kind);
  text += ": ";
  // A file of the mirror alone, or one whose source is gone, is named by its place there.
  const bool sourceGone = line.source.empty() || line.reason == MirrorReason::SourceGone;
  if (!sourceGone) text += Printable(line.sourceShown);
  if (!line.outputShown.empty()) text += (sourceGone ? "" : " -> ") + Printable(line.outputShown);
  if (!line.error.empty()) return text + " (" + Printable(line.error) + ")";
  if (line.planned || !MirrorChanges(line.kind))
    text += std::string(" (") + convert::MirrorReasonText(line.reason) + ")";
  return text;
}

std::string MirrorCountsText(const MirrorTotals& totals) {
  std::string text = totals.planned ? "Plan: " : "Spiegel: ";
  for (std::size_t k = 0; k < totals.counts.size(); ++k) {
    const auto kind = static_cast<MirrorActionKind>(k);
    if (k > 0) text += ", ";
    text += std::to_string(totals.counts[k]) + " " +
            (totals.planned ? convert::MirrorActionText(kind) : MirrorDoneText(kind));
  }
  return text + ".";
}

}  // namespace sonvia::cli
