/*
 * Words the lines and totals of a mirror run, with most terms taken from convert's own functions.
 * The planned flag chooses between what is to be done and what was done, in a single line and in
 * the totals alike.
 */
#include "MirrorTexts.h"

#include "ProgressText.h"

namespace sonvia::cli {

using convert::MirrorActionKind;
using convert::MirrorReason;

const char* MirrorDoneText(MirrorActionKind kind) {
  return convert::WordsOf(kind).done;
}

const char* MirrorActionName(MirrorActionKind kind) {
  return convert::WordsOf(kind).name;
}

const char* MirrorReasonName(MirrorReason reason) {
  return convert::WordsOf(reason).name;
}

// A kind not listed here counts as no change, so MirrorLineText adds its reason to a finished
// line.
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
  // An error takes the place of the reason; the two are not shown together.
  if (!line.error.empty()) return text + " (" + Printable(line.error) + ")";
  if (line.planned || !MirrorChanges(line.kind))
    text += std::string(" (") + convert::MirrorReasonText(line.reason) + ")";
  return text;
}

std::string MirrorCountsText(const MirrorTotals& totals) {
  std::string text = totals.planned ? "Plan: " : "Spiegel: ";
  // The position in counts is the value of MirrorActionKind, so both must keep the same order.
  // Kinds with a count of zero are listed too.
  for (std::size_t k = 0; k < totals.counts.size(); ++k) {
    const auto kind = static_cast<MirrorActionKind>(k);
    if (k > 0) text += ", ";
    text += std::to_string(totals.counts[k]) + " " +
            (totals.planned ? convert::MirrorActionText(kind) : MirrorDoneText(kind));
  }
  return text + ".";
}

}  // namespace sonvia::cli
