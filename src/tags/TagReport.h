#pragma once
// What the tag pass put into an output, for the record of its conversion.

#include <string>
#include <vector>

namespace sonvia {

struct TagReport {
  // Tag keys the output holds from the pass ("ALBUMARTIST", "COMMENT", "TITLE"...), sorted.
  std::vector<std::string> kept;
  // Keys of the source the output cannot hold, and keys no output takes (unsafe names, over the
  // limits), sorted.
  std::vector<std::string> dropped;
  int pictures = 0;  // pictures written
};

}  // namespace sonvia
