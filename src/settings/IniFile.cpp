/*
 * Keeps an INI file as a list of lines and edits only the ones a write touches. Loading splits the
 * text and classifies each line; lookups search that list for a header, then for a key below it,
 * and decode the value only when it is read. Writes encode the value and change or insert a line
 * in memory. Save joins the lines and swaps the file in through a temporary one, so nothing
 * reaches the disk before Save is called.
 */
#include "IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>

#include "RegularFile.h"
#include "UniqueFd.h"

namespace sonvia {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back()))
    s.remove_suffix(1);
  return s;
}

// Folds only the letters A to Z; bytes of umlauts must match exactly, whatever the locale.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view Unquote(std::string_view s) {
  // The size check keeps a lone quote character from counting as both the opening and the closing
  // one.
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) {
    return s.substr(1, s.size() - 2);
  }
  return s;
}

// Cuts s after maxChars UTF-8 characters, never inside one.
std::string_view LimitChars(std::string_view s, std::size_t maxChars) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // UTF-8 continuation bytes have the form 10xxxxxx; any other byte begins a character. With
    // maxChars 2, "äöü" is cut at byte 4, where the third character begins.
    bool starts = (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
    if (starts && chars++ == maxChars) return s.substr(0, i);
  }
  return s;
}

// The value as read: it ends at a NUL, as a C string would, so that what is read is what a
// file name or an encoder argument made from it holds.
std::string_view StoredValue(std::string_view raw) {
  // The order matters: blanks outside the quotes go first, then the quotes, so blanks inside them
  // survive. The length limit counts what is left.
  return LimitChars(Unquote(Trim(raw.substr(0, raw.find('\0')))), IniFile::kMaxValueChars);
}

// The text to store so that reading it back gives value again; line breaks would end the line.
std::string EncodeValue(std::string_view value) {
  std::string v(value);
  for (char& c : v) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  // Quotes are added only where reading would change the value: a leading blank would be trimmed,
  // and "x" with its own quotes would lose them. The extra pair is the one that reading takes off.
  if (Unquote(Trim(v)) != v) return '"' + v + '"';
  return v;
}

std::optional<int> ParseInteger(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (s.starts_with("0x") || s.starts_with("0X")) {
    base = 16;
    s.remove_prefix(2);
  } else if (s.starts_with('$')) {
    base = 16;
    s.remove_prefix(1);
  }
  // A sign or prefix with no digits after it, such as "-" or "$", is no number.
  if (s.empty()) return std::nullopt;
  // Hexadecimal takes all 32 bits ($FFFFFFFF is -1); decimal must fit a signed 32-bit number.
  const std::uint64_t limit = base == 16 ? UINT32_MAX : std::uint64_t(INT_MAX) + negative;
  std::uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
  // The whole text must be digits, so "12a" gives nothing rather than 12. A second sign fails too,
  // as from_chars takes none for an unsigned type.
  if (ec != std::errc() || end != s.data() + s.size() || magnitude > limit) return std::nullopt;
  auto bits = static_cast<std::uint32_t>(magnitude);
  // Negating in unsigned arithmetic avoids signed overflow for the lowest value; 5 becomes
  // 0xFFFFFFFB, which converts to -5.
  if (negative) bits = 0u - bits;
  return static_cast<int>(bits);
}

bool WriteAll(int fd, std::string_view data) {
  // write may take only part of the data, so the loop goes on with the rest; a signal before
  // anything was written just repeats the call.
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

enum class ReadResult { Read, Missing, Unreadable };

// Reads a regular file whole. Anything else under the name (a folder, a FIFO, a device) is
// unreadable; the open does not block, so that a FIFO cannot hang it.
ReadResult ReadRegularFile(const std::string& path, std::string& text) {
  const UniqueFd fd = OpenRegularFile(path, O_RDONLY);
  if (!fd.Valid()) {
    // A link to a file yet to be made counts as missing: saving makes the file it names.
    const FileKind kind = KindAt(path);
    const bool missing = kind == FileKind::Missing || kind == FileKind::DanglingLink;
    return missing ? ReadResult::Missing : ReadResult::Unreadable;
  }
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ReadResult::Unreadable;
    if (n == 0) return ReadResult::Read;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

// Removes the temporary file unless the save went through.
class TempFile {
 public:
  explicit TempFile(std::string path) : path_(std::move(path)) {}
  ~TempFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }
  // An empty path tells the destructor to leave the disk alone. To be called once the rename has
  // succeeded, when the temporary name no longer exists.
  void Keep() { path_.clear(); }

 private:
  std::string path_;
};

// Writes text to a new file beside target and renames it over target.
bool ReplaceFile(const std::string& target, std::string_view text) {
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  // A rename needs write permission on the folder, not on the file, so a file its owner has made
  // read-only has to be refused here.
  if (exists && (!S_ISREG(old.st_mode) || (old.st_mode & S_IWUSR) == 0)) return false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    // O_EXCL makes the open fail if the name is taken, so a leftover or another writer's file is
    // never overwritten; the next attempt number is tried instead.
    UniqueFd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd.Valid() && errno == EEXIST) continue;
    if (!fd.Valid()) return false;
    TempFile temp(std::move(name));
    // The new file takes over the old one's mode and owner, since the rename would otherwise
    // change both. Changing the owner may be refused to ordinary users, and the save goes on
    // regardless.
    if (exists) {
      ::fchmod(fd.Get(), old.st_mode & 07777);
      [[maybe_unused]] int ignored = ::fchown(fd.Get(), old.st_uid, old.st_gid);
    }
    // Data must be on disk and the close must have succeeded before the rename, or the name could
    // end up on an incomplete file. On any failure temp removes the new file and the old one
    // stays.
    if (!WriteAll(fd.Get(), text) || ::fsync(fd.Get()) != 0 || !fd.Close()) return false;
    if (::rename(temp.path().c_str(), target.c_str()) != 0) return false;
    temp.Keep();
    return true;
  }
  return false;
}

// A link to the settings file stays a link: the file it points to is replaced.
std::string ResolveLink(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(path, ec)) return path;
  auto target = std::filesystem::weakly_canonical(path, ec);
  return ec ? path : target.string();
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {
  Load();
}

void IniFile::Load() {
  std::string text;
  switch (ReadRegularFile(path_, text)) {
    case ReadResult::Missing:
      // No lines and unreadable_ still false: reads give their defaults and a later Save may
      // create the file.
      return;
    case ReadResult::Unreadable:
      unreadable_ = true;  // read as empty and never written through
      return;
    case ReadResult::Read:
      Parse(text);
      return;
  }
}

void IniFile::Parse(std::string_view text) {
  if (text.starts_with(kBom)) {
    hasBom_ = true;
    text.remove_prefix(kBom.size());
  }
  bool eolSeen = false;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view body = text.substr(0, nl);
    std::string eol = nl == std::string_view::npos ? "" : "\n";
    // A carriage return counts as part of the ending only before a newline; elsewhere it stays in
    // the line's text and so survives a save.
    if (!eol.empty() && body.ends_with('\r')) {
      body.remove_suffix(1);
      eol = "\r\n";
    }
    // The first line ending found becomes the one for added lines; existing lines keep their own,
    // even in a mixed file.
    if (!eolSeen && !eol.empty()) {
      eol_ = eol;
      eolSeen = true;
    }
    lines_.push_back(MakeLine(std::string(body), std::move(eol)));
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
  }
}

IniFile::Line IniFile::MakeLine(std::string text, std::string eol) {
  Line line;
  line.text = std::move(text);
  line.eol = std::move(eol);
  std::string_view t = Trim(line.text);
  if (t.starts_with('[')) {
    std::size_t close = t.find(']');
    line.kind = LineKind::Section;
    // For "[Allgemein]" the bracket closes at 10, so 9 characters are taken from 1. Without a
    // closing bracket the rest of the line is the name.
    line.name = Trim(t.substr(1, close == std::string_view::npos ? t.npos : close - 1));
    return line;
  }
  std::size_t eq = line.text.find('=');
  // Comments, lines without "=" and lines with nothing before it stay Other: lookups skip them,
  // and Text still writes them out.
  if (t.starts_with(';') || eq == std::string::npos) return line;
  line.name = Trim(std::string_view(line.text).substr(0, eq));
  if (line.name.empty()) return line;
  line.kind = LineKind::Key;
  // Counted in the untrimmed text, so that indentation is kept: "  a=5" gives 4.
  line.valueAt = eq + 1;
  return line;
}

std::size_t IniFile::FindSection(std::string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    // The first header with the name wins; keys under a later duplicate are not found.
    if (lines_[i].kind == LineKind::Section && EqualsNoCase(lines_[i].name, section)) return i;
  }
  return std::string::npos;
}

std::size_t IniFile::FindKey(std::size_t header, std::string_view key) const {
  for (std::size_t i = header + 1; i < lines_.size(); ++i) {
    if (lines_[i].kind == LineKind::Section) break;
    if (lines_[i].kind == LineKind::Key && EqualsNoCase(lines_[i].name, key)) return i;
  }
  return std::string::npos;
}

const IniFile::Line* IniFile::FindValueLine(std::string_view section, std::string_view key) const {
  std::size_t header = FindSection(section);
  if (header == std::string::npos) return nullptr;
  std::size_t at = FindKey(header, key);
  // The pointer leads into lines_ and holds only until a line is inserted.
  return at == std::string::npos ? nullptr : &lines_[at];
}

bool IniFile::HasKey(std::string_view section, std::string_view key) const {
  return FindValueLine(section, key) != nullptr;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                const std::string& defaultValue) const {
  const Line* line = FindValueLine(section, key);
  if (!line) return defaultValue;
  return std::string(StoredValue(std::string_view(line->text).substr(line->valueAt)));
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
  const Line* line = FindValueLine(section, key);
  if (!line) return defaultValue;
  auto value = ParseInteger(StoredValue(std::string_view(line->text).substr(line->valueAt)));
  // A key whose value is no number gives the default just like a missing key. ReadBool goes
  // through here, so the text "true" also yields its default.
  return value.value_or(defaultValue);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

const std::string& IniFile::NewLineEnding() const {
  return eol_;
}

void IniFile::InsertLine(std::size_t at, std::string text) {
  // A last line without an ending gets one first, or the new line would run on in it.
  if (at > 0 && lines_[at - 1].eol.empty()) lines_[at - 1].eol = NewLineEnding();
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at),
                MakeLine(std::move(text), NewLineEnding()));
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  std::string stored = EncodeValue(value);
  std::size_t header = FindSection(section);
  if (header == std::string::npos) {
    InsertLine(lines_.size(), "[" + std::string(section) + "]");
    InsertLine(lines_.size(), std::string(key) + "=" + stored);
    return;
  }
  std::size_t at = FindKey(header, key);
  if (at != std::string::npos) {
    Line& line = lines_[at];
    // Everything up to and including "=" stays as it was, so the line's name and valueAt remain
    // valid. Blanks after it belong to the value: "Key = 5" written with 7 becomes "Key =7".
    line.text = line.text.substr(0, line.valueAt) + stored;
    return;
  }
  // The new key goes after the section's last key, or right after the header if there is none.
  // Blank lines and comments that close the section stay below it.
  std::size_t last = header;
  for (std::size_t i = header + 1; i < lines_.size() && lines_[i].kind != LineKind::Section; ++i) {
    if (lines_[i].kind == LineKind::Key) last = i;
  }
  InsertLine(last + 1, std::string(key) + "=" + stored);
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

std::string IniFile::Text() const {
  std::string text = hasBom_ ? std::string(kBom) : std::string();
  for (const Line& line : lines_)
    text += line.text + line.eol;
  return text;
}

std::optional<std::string> IniFile::Save() const {
  const std::string target = ResolveLink(path_);
  // Asked before unreadable_ is looked at, because a folder or FIFO sets that flag too and would
  // otherwise get only the general message.
  const std::string notAFile = NotRegularReason(KindAt(target));
  if (!notAFile.empty())
    return "Die Einstellungsdatei \"" + path_ + "\" kann nicht geschrieben werden: " + notAFile +
           ".";
  // The flag from loading blocks the save even if the file has become readable since: the lines in
  // memory do not hold its contents and would wipe them out.
  if (!unreadable_ && ReplaceFile(target, Text())) return std::nullopt;
  return "Unable to write to " + path_;
}

}  // namespace sonvia
