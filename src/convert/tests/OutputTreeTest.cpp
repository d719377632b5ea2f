// Output names and folders shared by the window and sonvia-convert.
#include "OutputTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "OutputNaming.h"
#include "TempDir.h"

namespace sonvia::convert {
namespace {

namespace fs = std::filesystem;

TEST(OutputNamingTest, FallsBackToTheSourceNameOnlyWhenTheWarningAsksForIt) {
  struct Case {
    NamingRules rules;
    TagRow tags;
    const char* path;
    bool fellBack;
  };
  const NamingRules mask{true, "[Interpret] - [Titel]", true};
  // With the warning off, empty tags go through the mask as they are, so two empty cells leave
  // only its separator and the name becomes " - .ogg".
  const NamingRules noWarning{true, "[Interpret] - [Titel]", false};
  // Naming by source is the rule here and no fallback, so fellBack stays false although the name
  // is the same.
  const NamingRules bySource{false, "[Interpret] - [Titel]", true};
  const Case cases[] = {
      {mask, {"A/B", "Was? Wann"}, "/o/AB - Was Wann.ogg", false},
      {mask, {"A", ""}, "/o/song.live.ogg", true},
      {mask, {"", "T"}, "/o/song.live.ogg", true},
      {noWarning, {"", ""}, "/o/ - .ogg", false},
      {bySource, {"", ""}, "/o/song.live.ogg", false},
      {bySource, {"A", "T"}, "/o/song.live.ogg", false},
  };
  for (const Case& c : cases) {
    // The / and ? in the tag values are dropped, so A/B becomes AB and adds no folder level; the
    // source name loses only its last extension, so song.live.flac gives song.live.
    const OutputName name = NameOutput(c.rules, "/o/", "/m/song.live.flac", c.tags, ".ogg");
    EXPECT_EQ(name.path, c.path);
    EXPECT_EQ(name.fellBack, c.fellBack) << c.path;
  }
  EXPECT_EQ(FewTagsNote(3, "\r"),
            "Titel Nr 3 hat anscheinend wenige oder keine Tag-Angabe.\r"
            "Die Datei wird nach der Quelldatei benannt...");
}

TEST(OutputTreeTest, TreeFolderIsTheSourcesFolderBelowItsRoot) {
  EXPECT_EQ(FolderBelowRoot("/m", "/m/a/b/x.flac"), "a/b");
  EXPECT_EQ(FolderBelowRoot("/m", "/m/x.flac"), "");
  EXPECT_EQ(FolderBelowRoot("/", "/a/x.flac"), "a");
  EXPECT_EQ(FolderBelowRoot("/m", "/mx/a/x.flac"), "");  // not below /m
  // This path begins with the root's text but climbs out of it through .., so it counts as not
  // below the root.
  EXPECT_EQ(FolderBelowRoot("/m", "/m/../etc/x.flac"), "");
  // The result ends in one slash whether or not the base has one, so a file name can be appended
  // directly.
  EXPECT_EQ(TreeOutputFolder("/o/", "/m", "/m/a/b/x.flac"), "/o/a/b/");
  EXPECT_EQ(TreeOutputFolder("/o", "/m", "/m/x.flac"), "/o/");
}

TEST(OutputTreeTest, MakesEveryMissingLevelInsideTheBaseAndNoneThroughALinkOutside) {
  sonvia::test::TempDir dir;
  const std::string base = dir.File("out");
  fs::create_directories(base + "/schon");
  EXPECT_EQ(MakeFoldersInside(base, base + "/schon/a/b/c"), std::nullopt);
  EXPECT_TRUE(fs::is_directory(base + "/schon/a/b/c"));
  EXPECT_EQ(MakeFoldersInside(base, base + "/schon/a/b/c/"), std::nullopt);  // already there

  fs::create_directories(dir.File("draussen"));
  fs::create_directory_symlink(dir.File("draussen"), base + "/link");
  // The link is refused before x or y is made, so its target must still be empty afterwards; the
  // message names the link, not the whole path asked for.
  const auto outside = MakeFoldersInside(base, base + "/link/x/y");
  ASSERT_TRUE(outside.has_value());
  EXPECT_EQ(*outside, "Der Ordner \"" + base + "/link\" führt aus dem Ausgabeordner hinaus.");
  EXPECT_TRUE(fs::is_empty(dir.File("draussen")));

  fs::create_directory_symlink(base + "/schon", base + "/innen");  // a link within: fine
  EXPECT_EQ(MakeFoldersInside(base, base + "/innen/d"), std::nullopt);
  EXPECT_TRUE(fs::is_directory(base + "/schon/d"));

  std::ofstream(base + "/datei") << "x";
  const auto file = MakeFoldersInside(base, base + "/datei/z");
  ASSERT_TRUE(file.has_value());
  EXPECT_NE(file->find("Ist kein Verzeichnis"), std::string::npos) << *file;
  // A sibling of the base is refused as well, with no link involved.
  EXPECT_TRUE(MakeFoldersInside(base, dir.File("woanders")).has_value());
}

}  // namespace
}  // namespace sonvia::convert
