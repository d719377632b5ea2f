/*
 * Works out an album's loudness from its tracks' meters and puts the values into the outputs in
 * two passes. WriteAlbum first has Prepare make a tagged copy for each output that can hold tags,
 * then commits the copies one after the other. A stop is heeded up to the first commit and no
 * longer after it, so that an album is not left half replaced by a cancel.
 */
#include "AlbumPass.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "MirrorFiles.h"
#include "OutputRegistry.h"
#include "SystemReason.h"
#include "TagPass.h"
#include "TempOutput.h"

namespace sonvia::convert {
namespace {

// An output's copy with the album's values in it, ready to take the output's place.
struct Prepared {
  std::optional<TempOutput> copy;
  std::string reason;  // none prepared: why
};

Prepared Prepare(const AlbumTrack& track, const TagProperties& values) {
  // Checks and copy both use this one descriptor, so they concern the same file even if the name
  // is given to another meanwhile. A symbolic link at the name fails to open.
  const UniqueFd output(::open(track.output.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  // Only the very file its conversion wrote, unchanged since.
  if (!output.Valid() || ::fstat(output.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      FileIdentity{st.st_dev, st.st_ino} != track.written.identity ||
      st.st_size != track.written.size ||
      st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec != track.written.modifiedNs) {
    return {std::nullopt,
            "Die Ausgabedatei ist inzwischen ersetzt, verschoben oder gelöscht worden."};
  }
  int error = 0;
  Prepared p{TempOutput::Create(track.output, true, &error), {}};
  if (!p.copy) {
    return {std::nullopt, "Neben der Ausgabedatei kann keine Kopie angelegt werden (" +
                              SystemReason(error) + ")."};
  }
  if (const int copyError = CopyFileInto(output.Get(), p.copy->fd()); copyError != 0) {
    return {std::nullopt,
            "Die Ausgabedatei kann nicht kopiert werden (" + SystemReason(copyError) + ")."};
  }
  ::fchmod(p.copy->fd(), st.st_mode & 07777);
  TagPassRequest request;
  request.output = p.copy->path();
  request.container = track.container;
  request.carryOver = false;
  request.emptyCellsRemove = false;  // no cells: the output keeps its tags
  request.loudness = values;
  const TagPassResult tags = CarryTags(request);
  // The tagged copy is given up here; WriteAlbum finds no copy and passes the reason on.
  if (!tags.ok) return {std::nullopt, tags.reason};
  return p;
}

std::string CommitReason(int error) {
  if (error == EEXIST) return "Die Ausgabedatei ist inzwischen ersetzt worden.";
  if (error == ENOENT) return "Der Ausgabeordner ist inzwischen verschoben worden.";
  return "Die Kopie kann die Ausgabedatei nicht ersetzen (" + SystemReason(error) + ").";
}

}  // namespace

std::optional<AlbumResult> WriteAlbum(AlbumJob job, const std::stop_token& stop) {
  if (job.moreTracks) {
    // Added before measuring, so these tracks count towards the album's loudness and get its
    // values too.
    for (AlbumTrack& track : job.moreTracks(job.key))
      job.tracks.push_back(std::move(track));
  }
  AlbumResult result;
  result.key = job.key;
  std::vector<const LoudnessMeter*> meters;
  for (const AlbumTrack& track : job.tracks) {
    if (track.meter) meters.push_back(track.meter.get());
  }
  // Counts measured tracks only. A track without a meter is left out here but still gets the
  // album's values below.
  result.tracks = static_cast<int>(meters.size());
  result.loudness = MeasureAlbum(meters);
  if (!result.loudness.integratedLufs) return result;  // silence: nothing to write

  std::vector<Prepared> prepared;
  for (const AlbumTrack& track : job.tracks) {
    if (stop.stop_requested()) return std::nullopt;
    if (track.container == TagContainer::None) continue;
    // Outputs and prepared copies grow together, so one index serves both.
    result.outputs.push_back({track.entry, track.output, false, {}, std::nullopt});
    prepared.push_back(Prepare(track, AlbumLoudnessTags(result.loudness, track.r128)));
  }
  if (stop.stop_requested()) return std::nullopt;
  // Counts only tracks that hold tags, so both loops must skip alike: of tracks A, B, C with B
  // holding none, index 0 is A and 1 is C.
  std::size_t k = 0;
  for (const AlbumTrack& track : job.tracks) {
    if (track.container == TagContainer::None) continue;
    AlbumResult::Output& out = result.outputs[k];
    Prepared& p = prepared[k++];
    if (!p.copy) {
      out.reason = p.reason;
      continue;
    }
    // The identity is handed over again because the output may have been replaced since Prepare
    // looked at it.
    const TempOutput::Committed done =
        p.copy->Commit(track.output, track.written.identity, job.syncData, job.syncFolder);
    // A commit that reports an error yet gives an identity counts as written: only one without an
    // identity is a failure.
    if (!done.ok && !done.identity) {
      out.reason = CommitReason(done.error);
      continue;
    }
    out.written = true;
    out.identity = done.identity;
    if (job.registry && !track.key.empty())
      job.registry->Written(track.key, track.key, done.identity);
  }
  return result;
}

}  // namespace sonvia::convert
