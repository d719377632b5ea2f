/*
 * Removes a converted source after comparing its current stamp with the earlier one.
 */
#include "SourceDeletion.h"

#include <cstdio>

namespace sonvia::convert {

bool DeleteConvertedSource(const std::string& source, const std::string& resolved,
                           const FileStamp& converted, const OutputRegistry& registry) {
  const auto now = StampOf(source);
  // The identity is taken afresh, so an output reached under another spelling is recognised too. A
  // file that cannot be stamped stays.
  if (!now || !(*now == converted) || registry.IsOutput(resolved, now->identity)) return false;
  return std::remove(source.c_str()) == 0;
}

}  // namespace sonvia::convert
