#include "InputWalk.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

#include "SystemReason.h"

namespace sonvia::cli {
namespace {

enum class Kind { Missing, Folder, File, Other };

Kind KindOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Kind::Missing;
  if (S_ISDIR(st.st_mode)) return Kind::Folder;
  if (S_ISREG(st.st_mode)) return Kind::File;
  return Kind::Other;
}

InputWalk::Item Problem(const std::string& path, const std::string& text) {
  return {std::nullopt, path, text};
}

}  // namespace

InputWalk::InputWalk(std::vector<std::string> inputs) : inputs_(std::move(inputs)) {
  for (const std::string& input : inputs_) {
    const Kind kind = KindOf(input);
    if (kind == Kind::Folder) folders_.push_back(input);
    if (kind == Kind::File) files_.push_back(input);
  }
}

std::optional<InputWalk::Item> InputWalk::NextOfFolder() {
  if (auto path = walk_->Next()) {
    walkFound_ = true;
    return Item{Source{*path, walkRoot_}, {}, {}};
  }
  const bool found = walkFound_;
  walk_.reset();
  if (!found) return Problem(walkRoot_, "Keine unterstützten Audiodateien gefunden.");
  return std::nullopt;
}

std::optional<InputWalk::Item> InputWalk::Next() {
  while (walk_ || next_ < inputs_.size()) {
    if (walk_) {
      if (auto item = NextOfFolder()) return item;
      continue;
    }
    const std::string& input = inputs_[next_++];
    switch (KindOf(input)) {
      case Kind::Missing:
        return Problem(input, convert::SystemReason(ENOENT) + ".");
      case Kind::Other:
        return Problem(input, "Ist keine Datei und kein Ordner.");
      case Kind::File:
        return Item{Source{input, std::filesystem::path(input).parent_path().string()}, {}, {}};
      case Kind::Folder:
        walk_.emplace(input);
        walkRoot_ = input;
        walkFound_ = false;
        if (!walk_->opened()) {
          walk_.reset();
          return Problem(input, "Der Ordner kann nicht gelesen werden.");
        }
        break;
    }
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> ReadPathList(const std::string& file) {
  std::ifstream in;
  if (file != "-") {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
    in.open(file, std::ios::binary);
    if (!in) return std::nullopt;
  }
  std::istream& stream = file == "-" ? std::cin : in;
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(stream, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  if (stream.bad()) return std::nullopt;
  return lines;
}

}  // namespace sonvia::cli
