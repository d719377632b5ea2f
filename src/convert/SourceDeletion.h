#pragma once

#include <string>

#include "FileIdentity.h"
#include "OutputRegistry.h"

namespace sonvia::convert {

// Deletes a source after its successful conversion, but only the very file that was converted
// (converted: its stamp when the conversion opened it): not one put in its place meanwhile, and
// never an output of the batch. True when it was deleted.
// resolved: the source as it resolves on disk.
bool DeleteConvertedSource(const std::string& source, const std::string& resolved,
                           const FileStamp& converted, const OutputRegistry& registry);

}  // namespace sonvia::convert
