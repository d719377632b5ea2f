/*
 * Deletes an armed path on destruction and ignores a failed removal.
 */
#include "OutputFileGuard.h"

#include <cstdio>

namespace sonvia::enc {

OutputFileGuard::~OutputFileGuard() {
  if (armed_) std::remove(path_.c_str());
}

}  // namespace sonvia::enc
