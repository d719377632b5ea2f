#pragma once

#include <string>

#include "Naming.h"

namespace sonvia {

// How a batch names its outputs: the settings rbNamingMask, NamingMask and cbWarnIfLessInfo.
struct NamingRules {
  bool byMask = true;
  std::string mask = "[Interpret] - [Titel]";
  bool warnIfLessInfo = true;
};

struct OutputName {
  std::string path;
  // Too few tags for the mask (artist or title empty) with the warning on: the name was made
  // from the source's name instead, and the user is to be told.
  bool fellBack = false;
};

// The output path of source in folder (ending in '/'): the mask filled with the cleaned tag
// texts, or the source's name without its extension, then the extension, shortened to fit.
OutputName NameOutput(const NamingRules& rules, const std::string& folder,
                      const std::string& source, const TagRow& tags, const std::string& extension);

// The note the window shows for entry number (from 1) when its name fell back to the source's:
// two lines joined by lineBreak.
std::string FewTagsNote(int number, const std::string& lineBreak);

}  // namespace sonvia
