#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "Result.h"

namespace sonvia::enc {

// The sound input: standard input for "-", else a file opened for reading.
class InputStream {
 public:
  static Result<InputStream> Open(const std::string& name);

  std::FILE* get() const { return file_ ? file_.get() : stdin; }

 private:
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
};

}  // namespace sonvia::enc
