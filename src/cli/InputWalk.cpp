/*
 * Turns input paths and list files into sources to convert. InputWalk looks at its inputs once
 * when built, to sort them into folders and files, and again one by one as Next() reaches them, so
 * a file that has vanished meanwhile comes out as a problem. ReadPathList works on its own and
 * only collects paths, without checking that they exist.
 */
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

// stat follows symbolic links, so a link counts as what it points to, and a dangling one as
// Missing.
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

// An empty result means the folder is used up after giving at least one file; Next() then goes on
// to the next input.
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

// An open walk goes before the next input, so a folder's files stay together. After the last file
// of a last folder, done() is still false until one more call finds the walk empty.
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

PathList ReadPathList(const std::string& file, bool nullSeparated) {
  const std::string unreadable = "Die Liste \"" + file + "\" kann nicht gelesen werden.";
  std::ifstream in;
  if (file != "-") {
    struct stat st {};
    // Opening a folder as a stream can succeed on Linux and fail only on reading, so it is refused
    // beforehand.
    if (::stat(file.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return {{}, unreadable};
    in.open(file, std::ios::binary);
    if (!in) return {{}, unreadable};
  }
  std::istream& stream = file == "-" ? std::cin : in;
  PathList list;
  std::string line;
  for (int number = 1; std::getline(stream, line, nullSeparated ? '\0' : '\n'); ++number) {
    if (!nullSeparated && line.find('\0') != std::string::npos) {
      return {{},
              "Die Liste \"" + file + "\" enthält in Zeile " + std::to_string(number) +
                  " ein NUL-Zeichen; eine Liste mit NUL als Trenner (find -print0) braucht -0."};
    }
    if (!nullSeparated && !line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) list.paths.push_back(line);
  }
  // Reaching the end sets eofbit and failbit, which is normal; badbit tells of a read error, and
  // the paths read so far are then dropped.
  if (stream.bad()) return {{}, unreadable};
  return list;
}

}  // namespace sonvia::cli
