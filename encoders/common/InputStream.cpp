/*
 * Opens a file for binary reading; for "-" file_ stays null, so standard input is used and not
 * closed.
 */
#include "InputStream.h"

#include <cerrno>
#include <cstring>

namespace sonvia::enc {

Result<InputStream> InputStream::Open(const std::string& name) {
  InputStream input;
  if (name == "-") return input;
  input.file_.reset(std::fopen(name.c_str(), "rb"));
  if (!input.file_) return Status::Fail("cannot open " + name + ": " + std::strerror(errno));
  return input;
}

}  // namespace sonvia::enc
