#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BatchTypes.h"

namespace sonvia::convert {

// The albums of a batch as its entries end ("Titel und Album"): which entries may still belong
// to an album, and each album's tracks until its last entry has ended. An album's entries share
// their sources' folder, so an album is complete once every entry of that folder has ended,
// or is known by its album cell to belong to another album. Touches no files.
class AlbumGroups {
 public:
  struct Complete {
    AlbumKey key;
    std::vector<AlbumTrack> tracks;  // in entry order
  };

  // The next entry of the batch, when its source is registered: its source folder and, when it
  // is known already, its album cell.
  void Add(const std::string& folder, std::optional<std::string> album);
  // The entry's album cell, once it is named.
  void Named(int entry, const std::string& album);
  // The entry ended; a converted entry's output is a track of its album. Gives the albums whose
  // last entry this was.
  std::vector<Complete> Ended(int entry, std::optional<AlbumTrack> track,
                              const std::string& albumArtist);

 private:
  struct Entry {
    int folder = 0;
    std::optional<std::string> album;  // none: not known yet
    bool ended = false;
  };
  struct Folder {
    std::string path;
    int unknown = 0;                  // open entries of no known album
    std::map<std::string, int> open;  // open entries by album cell
    // Tracks by album cell and album artist.
    std::map<std::pair<std::string, std::string>, std::vector<AlbumTrack>> tracks;
  };
  void Open(Folder& folder, const std::optional<std::string>& album);
  void Close(Folder& folder, const std::optional<std::string>& album);

  std::vector<Entry> entries_;
  std::vector<Folder> folders_;
  std::map<std::string, int> folderIndex_;
};

}  // namespace sonvia::convert
