/*
 * Pins down which file names count as audio sources and how a folder tree is walked, using small
 * dummy files in a temporary folder. The type check sees names alone; the walk needs real files on
 * disk.
 */
#include "SourceWalk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TempDir.h"

namespace sonvia::convert {
namespace {

namespace fs = std::filesystem;

TEST(SourceWalkTest, SupportedTypesAreTheDesignsTwelveAndTheNewFiveInAnyCase) {
  for (const char* name :
       {"a.mp3", "a.WAV", "a.wma", "a.ogg", "a.aac", "a.mp4", "a.mp1", "a.Mp2", "a.aiff", "a.flac",
        "a.ape", "a.mpc", "/m/x.y.FLAC", "a.m4a", "a.M4B", "a.aif", "a.oga", "a.Opus"}) {
    EXPECT_TRUE(IsSupportedSource(name)) << name;
  }
  // The ending must be the last part of the name and have a stem before it, so a bare "mp3", a
  // folder called a.mp3 and ".opus" all fail.
  for (const char* name : {"a.txt", "a.aifc", "mp3", "a.mp3.txt", "/m/a.mp3/x", ".opus"})
    EXPECT_FALSE(IsSupportedSource(name)) << name;
}

TEST(SourceWalkTest, WalksInFullPathOrderOneFolderAtATime) {
  sonvia::test::TempDir dir;
  const std::string root = dir.File("m");
  for (const char* name : {"b.mp3", "b/x.ogg", "b c/y.wav", "A.flac", "z/.h.mp3", ".v/q.mp3",
                           "z/deep/er/w.ape", "z/n.txt"}) {
    fs::create_directories(fs::path(root + "/" + name).parent_path());
    std::ofstream(root + "/" + name) << "x";
  }
  FolderWalk walk(root);
  ASSERT_TRUE(walk.opened());
  std::vector<std::string> found;
  while (auto path = walk.Next())
    found.push_back(path->substr(root.size() + 1));
  // Byte order decides: space (0x20) sorts before '.' (0x2E) and '/' (0x2F), hence "b c/",
  // "b.mp3", "b/". Dot names and n.txt are left out.
  EXPECT_EQ(found, (std::vector<std::string>{"A.flac", "b c/y.wav", "b.mp3", "b/x.ogg",
                                             "z/deep/er/w.ape"}));
  EXPECT_FALSE(FolderWalk(dir.File("fehlt")).opened());
}

}  // namespace
}  // namespace sonvia::convert
