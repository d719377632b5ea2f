#pragma once
// A mirror's albums in a run that computes album values ("Titel und Album"). An album whose
// tracks are all up to date is not measured at all; one with a track converted again is
// measured over all of its tracks: those converted by the batch, and those that are not, whose
// sources are decoded and measured then. The outputs that got an album's values are recorded
// with their new stamps, so that the next run takes them as its own, up to date.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BatchTypes.h"
#include "MirrorPlan.h"
#include "MirrorRecords.h"
#include "MirrorUpdate.h"

namespace sonvia::convert {

class MirrorAlbums {
 public:
  // One track that is not converted again: its source and its recorded output.
  struct Track {
    std::string source;                   // relative to the library
    std::string sourcePath;               // absolute
    std::string output;                   // absolute
    std::optional<MirrorStamp> recorded;  // the output as recorded; none: as it stands then
    std::optional<TagRow> cells;          // given by the front end
  };

  // The tracks of the plan's actions that are not converted (Skip, Retag) and have a converted
  // output on record, in the library's folders where some source is converted. cells: the
  // cells a front end gave for a source, or none.
  static std::shared_ptr<const MirrorAlbums> Make(
      const MirrorPlan& plan, const MirrorRecords& records, const MirrorFolders& folders,
      const std::function<std::optional<TagRow>(const std::string& source)>& cells,
      const BatchOptions& options);

  // On the thread that writes an album: its tracks among these, each measured.
  std::vector<AlbumTrack> TracksOf(const AlbumKey& album) const;

  // The source (relative to the library) of a track's output; "" for none of these.
  std::string SourceOf(const std::string& output) const;

 private:
  std::optional<AlbumTrack> Measured(const Track& track, const AlbumKey& album) const;

  std::map<std::string, std::vector<Track>> byFolder_;  // by the sources' resolved folder
  std::array<std::optional<std::string>, 6> overrides_;
  TagContainer container_ = TagContainer::None;
  bool r128_ = false;
};

// Records the new stamps of the outputs an album's values went into. sources: the source of
// each of album.outputs (relative to the library; "" for one not to record).
MirrorStep RecordAlbumOutputs(MirrorContext& context, const AlbumResult& album,
                              const std::vector<std::string>& sources);

}  // namespace sonvia::convert
