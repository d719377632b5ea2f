/*
 * Counts, for each source folder, the entries still open under their album cell or as unknown, and
 * gives out an album's tracks once no open entry can add to them. Entries are numbered in the
 * order of Add, and Named and Ended take that number. Open and Close must see the same album value
 * for an entry, or the counts drift.
 */
#include "AlbumGroups.h"

#include <algorithm>

namespace sonvia::convert {

void AlbumGroups::Open(Folder& folder, const std::optional<std::string>& album) {
  if (album) {
    ++folder.open[*album];
  } else {
    ++folder.unknown;
  }
}

void AlbumGroups::Close(Folder& folder, const std::optional<std::string>& album) {
  if (!album) {
    --folder.unknown;
    return;
  }
  const auto it = folder.open.find(*album);
  // The cell is erased at zero because Ended asks only whether it is there: 2 becomes 1 and stays,
  // 1 becomes 0 and goes.
  if (it != folder.open.end() && --it->second <= 0) folder.open.erase(it);
}

void AlbumGroups::Add(const std::string& folder, std::optional<std::string> album) {
  const auto [it, added] = folderIndex_.emplace(folder, static_cast<int>(folders_.size()));
  if (added) folders_.push_back({folder, 0, {}, {}});
  Open(folders_[it->second], album);
  entries_.push_back({it->second, std::move(album), false});
}

void AlbumGroups::Named(int entry, const std::string& album) {
  if (entry < 0 || entry >= static_cast<int>(entries_.size())) return;
  Entry& e = entries_[entry];
  // An ended entry is already counted out; counting it in again would hold its album back for
  // good.
  if (e.ended || e.album == album) return;
  Folder& folder = folders_[e.folder];
  Close(folder, e.album);
  e.album = album;
  Open(folder, e.album);
}

std::vector<AlbumGroups::Complete> AlbumGroups::Ended(int entry, std::optional<AlbumTrack> track,
                                                      const std::string& albumArtist) {
  if (entry < 0 || entry >= static_cast<int>(entries_.size()) || entries_[entry].ended) return {};
  Entry& e = entries_[entry];
  e.ended = true;
  Folder& folder = folders_[e.folder];
  Close(folder, e.album);
  if (track && e.album && !e.album->empty()) {
    folder.tracks[{*e.album, albumArtist}].push_back(std::move(*track));
  }
  std::vector<Complete> complete;
  if (folder.unknown > 0) return complete;
  for (auto it = folder.tracks.begin(); it != folder.tracks.end();) {
    // Open entries are counted by album cell alone, as the artist comes only with Ended. Albums of
    // one title by two artists therefore wait for each other.
    if (folder.open.contains(it->first.first)) {
      ++it;
      continue;
    }
    Complete album{{folder.path, it->first.first, it->first.second}, std::move(it->second)};
    // Entries may end in any order: tracks of entries 3, 1, 2 leave as 1, 2, 3.
    std::sort(album.tracks.begin(), album.tracks.end(),
              [](const AlbumTrack& a, const AlbumTrack& b) { return a.entry < b.entry; });
    complete.push_back(std::move(album));
    it = folder.tracks.erase(it);
  }
  return complete;
}

}  // namespace sonvia::convert
