/*
 * Makes a uniquely named folder and deletes it when the object goes.
 */
#include "TempDir.h"

#include <stdlib.h>

#include <filesystem>

namespace sonvia::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "sonvia-test-XXXXXX").string();
  // mkdtemp writes the chosen name into pattern itself. On failure path_ stays empty, and the
  // destructor then removes nothing.
  if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

}  // namespace sonvia::test
