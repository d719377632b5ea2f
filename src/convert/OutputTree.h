#pragma once

#include <optional>
#include <string>

namespace sonvia::convert {

// The folder of source below root, without leading or trailing '/': "" when source lies
// directly in root, or not below it. Both are absolute, clean paths.
std::string FolderBelowRoot(const std::string& root, const std::string& source);

// The output folder of source with its tree kept: outFolder (ending in '/') followed by the
// folder of source below root, ending in '/'.
std::string TreeOutputFolder(const std::string& outFolder, const std::string& root,
                             const std::string& source);

// Makes the folders of folder (below base, which exists) that do not exist yet, one level at a
// time. Before each level is made or entered, its path as it resolves on disk must lie inside
// base: a link that leads out of base makes no folder outside. Returns why it failed (German),
// nothing when folder exists afterwards.
[[nodiscard]] std::optional<std::string> MakeFoldersInside(const std::string& base,
                                                           const std::string& folder);

}  // namespace sonvia::convert
