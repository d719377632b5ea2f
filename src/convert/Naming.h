#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>

namespace sonvia {

// Tag texts of one row, columns 1 to 6: artist, title, album, genre, year, track number.
using TagRow = std::array<std::string, 6>;

inline constexpr const char* kSourceFolderToken = "[Eingabeverzeichnis]";

// Drops \ / : * ? " < > | and every character below 32; a text that is then "." or ".." is
// dropped whole (it would name a folder).
std::string CleanTagText(const std::string& text);
// Replaces the naming tokens in their fixed order by the cleaned column texts.
std::string ApplyNamingMask(const std::string& mask, const TagRow& row);
// The file name part of path (after the last '/').
std::string FileNameOf(const std::string& path);
// The folder part of path, without the trailing '/'; empty when there is none.
std::string FolderOf(const std::string& path);
// The file name without its last extension ("song.live.mp3" gives "song.live").
std::string BaseNameOf(const std::string& path);
// The extension from the last '.' of the file name, dot included, A-Z lower-cased.
std::string LowerExtensionOf(const std::string& path);
// The folder an output goes to, with a trailing '/': outDir, or the source's folder for the token.
std::string OutputFolder(const std::string& outDir, const std::string& sourcePath);
// The longest file name a folder can hold, in bytes.
inline constexpr std::size_t kMaxNameBytes = 255;
// stem + suffix, the stem shortened at a character boundary so that the whole fits
// kMaxNameBytes.
std::string FitName(const std::string& stem, const std::string& suffix);
// folder (ending in '/') + name + extension, the last part of the name shortened to fit; an
// empty last part of the name gives the source's name.
std::string OutputPathOf(const std::string& folder, const std::string& name,
                         const std::string& extension, const std::string& sourcePath);
// path with " (n)" before its extension, shortened to fit.
std::string NumberedPath(const std::string& path, int n);
// path, or path with " (2)", " (3)"... before its extension, the first not taken.
std::string FirstFreePathBy(const std::string& path,
                            const std::function<bool(const std::string&)>& taken);
std::string FirstFreePath(const std::string& path, const std::set<std::string>& taken);
// True when path lies inside folder: lexically, and as both resolve on disk (links followed),
// so that neither ".." nor a link leads out of it.
bool LiesInside(const std::string& folder, const std::string& path);

}  // namespace sonvia
