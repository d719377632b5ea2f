/*
 * Reads a source's tag cells, with an empty row as fallback.
 */
#include "TagCells.h"

#include "SourceTagCells.h"

namespace sonvia::cli {

TagRow TagCellsFor(const std::string& path) {
  if (auto cells = ReadSourceTagCells(path)) return *cells;
  return {};
}

}  // namespace sonvia::cli
