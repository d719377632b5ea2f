#include "TagCells.h"

#include "TagFilling.h"

namespace sonvia::cli {

TagRow TagCellsFor(const std::string& path) {
  if (auto cells = ReadTagCells(path)) return *cells;
  return {};
}

}  // namespace sonvia::cli
