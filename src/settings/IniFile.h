#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sonvia {

// An INI file read and written by the Windows profile rules: section and key names match in any
// letter case, values end at a NUL and lose their outer blanks and one pair of enclosing
// quotes, a written key replaces its value in place or is added at the end of its section.
//
// The file is read once on construction; writes change the lines in memory and Save() writes
// them back in one go. Every line the file held (comments, unknown keys, blank lines, line
// endings, a byte-order mark) survives a save. A name that is no regular file (a folder, a
// FIFO) reads, without blocking, as a file without keys, and is never written through.
class IniFile {
 public:
  static constexpr std::size_t kMaxValueChars = 2047;

  explicit IniFile(std::string path);

  const std::string& path() const { return path_; }

  // True when the section holds the key, whatever its value.
  bool HasKey(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key,
                         const std::string& defaultValue) const;
  // Decimal, or hexadecimal after "0x", "0X" or "$"; anything else gives the default.
  int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
  // Read as an integer: nonzero is true.
  bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int value);
  void WriteBool(std::string_view section, std::string_view key, bool value);

  // Writes the lines to the file: a temporary file in the same folder replaces it, so a failed
  // save leaves the old file whole. Returns "Unable to write to <path>" on failure, or, when
  // something else than a file stands under the name (a folder, a FIFO), a German text that
  // names it.
  [[nodiscard]] std::optional<std::string> Save() const;

  // The file's text as Save() would write it.
  std::string Text() const;

 private:
  enum class LineKind { Other, Section, Key };
  struct Line {
    std::string text;  // without its line ending
    std::string eol;   // "\r\n", "\n" or "" (last line without one)
    LineKind kind = LineKind::Other;
    std::string name;         // section or key name, trimmed
    std::size_t valueAt = 0;  // Key: offset of the value (after '=')
  };

  void Load();
  void Parse(std::string_view text);
  static Line MakeLine(std::string text, std::string eol);
  // Index of the section's header line, or npos.
  std::size_t FindSection(std::string_view section) const;
  // Index of the key's line within the section at header, or npos.
  std::size_t FindKey(std::size_t header, std::string_view key) const;
  const Line* FindValueLine(std::string_view section, std::string_view key) const;
  void InsertLine(std::size_t at, std::string text);
  const std::string& NewLineEnding() const;

  std::string path_;
  std::vector<Line> lines_;
  bool hasBom_ = false;
  bool unreadable_ = false;  // the file exists but could not be read: never overwrite it
  std::string eol_ = "\n";
};

}  // namespace sonvia
