/*
 * Checks the file helpers against real names made in a temporary folder. One table runs the same
 * cases through KindAt, NotRegularReason, IsRegularFile and OpenRegularFile, so the four have to
 * agree on each name. The other tests look at the flags of an opened descriptor and at the
 * spelling AbsolutePath returns.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "AbsolutePath.h"
#include "Files.h"
#include "RegularFile.h"
#include "TempDir.h"

namespace sonvia {
namespace {

using test::TempDir;

// A listening socket bound to path; closed with the test.
UniqueFd BindSocket(const std::string& path) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address starts zeroed and the last byte is left out of the copy, so sun_path stays
  // NUL-terminated; a longer path is cut.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return {};
  return fd;
}

TEST(RegularFileTest, EveryKindOfNameIsToldApartAndNamedInGerman) {
  TempDir dir;
  ASSERT_TRUE(test::WriteFile(dir.File("file"), "x"));
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.File("folder"));
  // Relative targets are resolved from the folder the link lies in, so "file" means the one
  // written above. "loop" names itself, which makes stat fail with ELOOP.
  std::filesystem::create_symlink("file", dir.File("link"));
  std::filesystem::create_symlink("gone", dir.File("dangling"));
  std::filesystem::create_symlink("loop", dir.File("loop"));
  const UniqueFd socket = BindSocket(dir.File("socket"));
  ASSERT_TRUE(socket.Valid());

  // "file/below" goes through a regular file as if it were a folder, so stat fails with something
  // other than ENOENT. The last name is given its length, 3, because a plain literal would end at
  // the NUL and test just "a".
  const struct {
    std::string path;
    FileKind kind;
    const char* reason;
  } kCases[] = {
      {dir.File("file"), FileKind::Regular, ""},
      {dir.File("link"), FileKind::Regular, ""},
      {dir.File("missing"), FileKind::Missing, ""},
      {dir.File("folder"), FileKind::Folder, "Ist ein Verzeichnis"},
      {dir.File("fifo"), FileKind::Fifo, "Ist eine benannte Pipe (FIFO)"},
      {"/dev/null", FileKind::Device, "Ist eine Gerätedatei"},
      {dir.File("socket"), FileKind::Socket, "Ist ein Socket"},
      {dir.File("dangling"), FileKind::DanglingLink,
       "Ist eine symbolische Verknüpfung, deren Ziel fehlt"},
      {dir.File("loop"), FileKind::LinkLoop, "Zu viele Ebenen aus symbolischen Verknüpfungen"},
      {dir.File("file/below"), FileKind::Unreachable, ""},
      {std::string("a\0b", 3), FileKind::Missing, ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(KindAt(c.path), c.kind) << c.path;
    EXPECT_EQ(NotRegularReason(c.kind), c.reason) << c.path;
    EXPECT_EQ(IsRegularFile(c.path), c.kind == FileKind::Regular) << c.path;
    const UniqueFd fd = OpenRegularFile(c.path, O_RDONLY);  // never blocks on the FIFO
    EXPECT_EQ(fd.Valid(), c.kind == FileKind::Regular) << c.path;
  }
}

TEST(RegularFileTest, OpenedFilesAreCloseOnExecAndBlocking) {
  TempDir dir;
  ASSERT_TRUE(test::WriteFile(dir.File("file"), "x"));
  const UniqueFd fd = OpenRegularFile(dir.File("file"), O_RDONLY);
  ASSERT_TRUE(fd.Valid());
  EXPECT_NE(::fcntl(fd.Get(), F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_EQ(::fcntl(fd.Get(), F_GETFL) & O_NONBLOCK, 0);
}

TEST(AbsolutePathTest, RelativeNamesAndOptionLikeNamesBecomeAbsolute) {
  const std::string cwd = std::filesystem::current_path().string();
  EXPECT_EQ(AbsolutePath("-x/.a.mp3"), cwd + "/-x/.a.mp3");
  // "." drops out, "b/.." cancels itself and the trailing slash goes, which leaves a/c.
  EXPECT_EQ(AbsolutePath("a/./b/../c/"), cwd + "/a/c");
  EXPECT_EQ(AbsolutePath("/x//y/"), "/x/y");
  EXPECT_EQ(AbsolutePath("/"), "/");
}

}  // namespace
}  // namespace sonvia
