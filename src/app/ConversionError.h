#pragma once

#include <stdexcept>

namespace sonvia {

// A conversion that cannot even start its output (the file cannot be created): the batch stops.
class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace sonvia
