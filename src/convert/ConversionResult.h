#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "FileIdentity.h"
#include "TagReport.h"

namespace sonvia::convert {

enum class Outcome { Converted, Failed, Cancelled };

// What a conversion came to. The caller must look at it.
struct [[nodiscard]] ConversionResult {
  Outcome outcome = Outcome::Failed;
  std::string reason;             // why it failed, in German; empty otherwise
  bool outputNotCreated = false;  // failed because its output file could not be created
  bool incompleteRemoved = true;  // after a cancel or failure: nothing of it is left on disk
  std::string output;             // the path really written (may differ by " (2)")
  std::optional<FileIdentity> outputIdentity;  // of the file committed there
  bool appearedMeanwhile = false;    // failed: a file appeared at the output's name meanwhile
  FileStamp source;                  // the source as it was when the conversion opened it
  std::uint64_t delivered = 0;       // decoded bytes the source delivered
  std::uint64_t bytesPerSecond = 0;  // of the decoded sound; 0 when the source did not open
  TagReport tags;                    // what the tag pass put into the output

  bool converted() const { return outcome == Outcome::Converted; }
};

}  // namespace sonvia::convert
