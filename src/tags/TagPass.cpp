/*
 * Merges the source's tags with the six cells, opens the finished output for reading and writing,
 * and hands both to the writer for its container. The writer's status, the outcome of closing and
 * the error held by the stream are then weighed together, so success needs a written status as
 * well as a close that worked. Failures come back as one German sentence around a short reason,
 * and standard exceptions thrown on the way take the same form.
 */
#include "TagPass.h"

#include <fcntl.h>

#include <cerrno>
#include <exception>
#include <new>

#include "FdStream.h"
#include "TagMerge.h"
#include "TagWriters.h"

namespace sonvia {
namespace {

TagPassResult Failure(const std::string& why) {
  return {false, "Die Tags können nicht in die Ausgabedatei geschrieben werden (" + why + ").", {}};
}

std::string WhyNotWritten(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return "Datenträger voll";
    case EFBIG:
      return "Datei zu groß";
    case ENOMEM:
      return "zu wenig Arbeitsspeicher";
    default:
      return "Schreibfehler";
  }
}

tags::WriteStatus Write(const TagPassRequest& r, tags::FdStream& stream,
                        const tags::OutputTags& tags, TagReport& report) {
  switch (r.container) {
    case TagContainer::Id3v2:
      return tags::WriteId3v2Tags(stream, tags, r.lengthMs, report);
    case TagContainer::Ogg:
      return tags::WriteOggTags(stream, tags, report);
    case TagContainer::Flac:
      return tags::WriteFlacTags(stream, tags, report);
    case TagContainer::Mp4:
      return tags::WriteMp4Tags(stream, tags, report);
    case TagContainer::Asf:
      return tags::WriteAsfTags(stream, tags, report);
    case TagContainer::Riff:
      return tags::WriteWavTags(stream, tags, report);
    case TagContainer::None:
      break;
  }
  return tags::WriteStatus::Written;
}

// An output without tags: everything the source had stays behind.
TagReport NothingKept(const TagPassRequest& r) {
  TagReport report;
  // Without carry-over nobody asked for the source's tags, so none of them counts as dropped.
  if (!r.carryOver) return report;
  for (const auto& [key, values] : r.source.properties)
    report.dropped.push_back(key);
  return report;
}

}  // namespace

TagPassResult CarryTags(const TagPassRequest& r) try {
  // Returns before the output is opened, so a container without tags leaves the file untouched.
  if (r.container == TagContainer::None) return {true, {}, NothingKept(r)};
  const tags::OutputTags tags = tags::MergeTags(r.source, r.cells, r.carryOver, r.emptyCellsRemove);
  tags::FdStream stream(OpenRegularFile(r.output, O_RDWR), r.output, true);
  if (!stream.isOpen()) return Failure("nicht zu öffnen");
  TagPassResult result{true, {}, {}};
  const tags::WriteStatus status = Write(r, stream, tags, result.report);
  // Closed before the status is judged, so that an error that shows up at the close still fails
  // the pass.
  const bool closed = stream.Close();
  // A writer may also give up on a file because a read failed; the stream's own error is then the
  // better reason and is used below.
  if (status == tags::WriteStatus::Unreadable && !stream.Failed()) {
    return Failure("Ausgabedatei nicht lesbar");
  }
  if (status != tags::WriteStatus::Written || !closed)
    return Failure(WhyNotWritten(stream.Error()));
  return result;
} catch (const std::bad_alloc&) {
  return Failure(WhyNotWritten(ENOMEM));
} catch (const std::exception&) {
  // 0 matches no case in WhyNotWritten and so gives the general "Schreibfehler".
  return Failure(WhyNotWritten(0));
}

}  // namespace sonvia
