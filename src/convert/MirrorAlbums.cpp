/*
 * Finds the tracks of an album that a mirror run leaves unconverted, so that album loudness can
 * cover them beside the newly converted ones. Make picks the candidates from the plan and the
 * records and groups them by source folder; nothing is measured yet. TracksOf then checks and
 * measures one folder's candidates on demand. Once album results are written, RecordAlbumOutputs
 * stores the outputs' new stamps, so that they match the record again.
 */
#include "MirrorAlbums.h"

#include <set>

#include "CarriedTags.h"
#include "Naming.h"
#include "OutputFormats.h"
#include "OutputRegistry.h"
#include "StreamLoudness.h"

namespace sonvia::convert {
namespace {

bool IsConversion(MirrorActionKind kind) {
  return kind == MirrorActionKind::Convert || kind == MirrorActionKind::Reconvert;
}

std::string Absolute(const std::string& folder, const std::string& rel) {
  return folder + "/" + rel;
}

// Resolves links first; the key must be formed just as AlbumKey's folder is, or TracksOf finds
// nothing.
std::string FolderOfSource(const std::string& sourcePath) {
  return FolderOf(ResolvedPath(sourcePath));
}

}  // namespace

std::shared_ptr<const MirrorAlbums> MirrorAlbums::Make(
    const MirrorPlan& plan, const MirrorRecords& records, const MirrorFolders& folders,
    const std::function<std::optional<TagRow>(const std::string& source)>& cells,
    const BatchOptions& options) {
  auto albums = std::make_shared<MirrorAlbums>();
  albums->overrides_ = options.cellOverrides;
  albums->container_ = TagsOf(FormatInfo(options.format), options.encoder);
  albums->r128_ = FormatInfo(options.format).r128Gains;
  std::set<std::string> converted;  // folders (relative) with a source converted again
  // A pass of its own, since a kept track may come before the converted one in the plan. With a/1
  // converted and a/2 and b/1 skipped, only a/2 becomes a candidate: nothing in b changes.
  for (const MirrorAction& a : plan.actions) {
    if (IsConversion(a.kind) && !a.source.empty()) converted.insert(FolderOf(a.source));
  }
  for (const MirrorAction& a : plan.actions) {
    const bool kept = a.kind == MirrorActionKind::Skip || a.kind == MirrorActionKind::Retag;
    if (!kept || a.source.empty() || !converted.contains(FolderOf(a.source))) continue;
    const MirrorEntry* recorded = records.Find(a.source);
    // Only an output recorded as converted can be a track here; other kinds of entry are passed
    // over.
    if (recorded == nullptr || recorded->kind != MirrorEntryKind::Converted) continue;
    Track t;
    t.source = a.source;
    t.sourcePath = Absolute(folders.library, a.source);
    t.output = Absolute(folders.mirror, recorded->output);
    // A retagged output is made anew in this run: it is taken as it stands then.
    if (a.kind == MirrorActionKind::Skip) t.recorded = recorded->outputStamp;
    // May be empty; Measured then works out the album from the source file.
    t.cells = cells(a.source);
    albums->byFolder_[FolderOfSource(t.sourcePath)].push_back(std::move(t));
  }
  return albums;
}

std::vector<AlbumTrack> MirrorAlbums::TracksOf(const AlbumKey& album) const {
  std::vector<AlbumTrack> tracks;
  const auto it = byFolder_.find(album.folder);
  if (it == byFolder_.end()) return tracks;
  for (const Track& t : it->second) {
    if (std::optional<AlbumTrack> measured = Measured(t, album))
      tracks.push_back(std::move(*measured));
  }
  return tracks;
}

// The track when it belongs to the album and its output is still the one on record.
std::optional<AlbumTrack> MirrorAlbums::Measured(const Track& t, const AlbumKey& album) const {
  // Element 2 of a row is the album cell; given cells take precedence over those derived from the
  // source and the overrides.
  const std::string cellAlbum =
      t.cells ? (*t.cells)[2] : MirrorCellsOf(t.sourcePath, overrides_).album;
  if (cellAlbum != album.album) return std::nullopt;
  if (ReadCarriedTags(t.sourcePath).First("ALBUMARTIST") != album.albumArtist) return std::nullopt;
  const std::optional<FileStamp> stamp = StampOf(t.output);
  if (!stamp) return std::nullopt;
  // Changed since it was recorded (size or time, the mirror's rule): not the mirror's to touch.
  if (t.recorded &&
      (stamp->size != t.recorded->size || stamp->modifiedNs != t.recorded->modifiedNs)) {
    return std::nullopt;
  }
  // Comes last because it measures the whole source, which the comparisons above spare for tracks
  // that drop out.
  std::optional<LoudnessMeter> meter = MeasureFile(t.sourcePath);
  if (!meter) return std::nullopt;
  // Must happen before the move below, after which the meter is shared as const.
  meter->Seal();
  return AlbumTrack{-1,
                    t.output,
                    {},
                    *stamp,
                    container_,
                    r128_,
                    std::make_shared<const LoudnessMeter>(std::move(*meter))};
}

std::string MirrorAlbums::SourceOf(const std::string& output) const {
  for (const auto& [folder, tracks] : byFolder_) {
    for (const Track& t : tracks) {
      if (t.output == output) return t.source;
    }
  }
  return {};
}

// Expects sources to run parallel to album.outputs: sources[i] belongs to outputs[i], and an empty
// one marks an output without a source to record. Stops at the first failed write, leaving later
// outputs with their old stamps.
MirrorStep RecordAlbumOutputs(MirrorContext& context, const AlbumResult& album,
                              const std::vector<std::string>& sources) {
  MirrorRecord& own = context.records->own();
  for (std::size_t i = 0; i < album.outputs.size() && i < sources.size(); ++i) {
    const AlbumResult::Output& o = album.outputs[i];
    if (!o.written || sources[i].empty()) continue;
    // Read from disk now, after the write, since the stamp from before it no longer fits the file.
    const std::optional<MirrorStamp> stamp = MirrorStampOf(o.output);
    if (!stamp) continue;
    const MirrorEntry* elsewhere = context.records->Find(sources[i]);
    const SqlStatus status = own.SetOutputStamp(sources[i], *stamp, elsewhere);
    if (!status.ok())
      return {false, false,
              "Die Aufzeichnung \"" + own.path() + "\" kann nicht geschrieben werden (" +
                  status.message + ")."};
  }
  return {};
}

}  // namespace sonvia::convert
