/*
 * Checks how output names and paths are built from plain strings: a mask filled from a row of
 * tags, the base name and extension of a source, the output folder, and a number added when a path
 * is taken.
 */
#include "Naming.h"

#include <gtest/gtest.h>

namespace sonvia {
namespace {

// The arguments follow the order of TagRow's fields; what a case leaves out stays empty.
TagRow Row(std::string artist, std::string title, std::string album = "", std::string genre = "",
           std::string year = "", std::string track = "") {
  return {artist, title, album, genre, year, track};
}

struct MaskCase {
  const char* mask;
  TagRow row;
  const char* expected;
};

class MaskTest : public testing::TestWithParam<MaskCase> {};

TEST_P(MaskTest, FillsTokensInOrder) {
  EXPECT_EQ(ApplyNamingMask(GetParam().mask, GetParam().row), GetParam().expected);
}

// Characters that file names cannot hold are dropped and not replaced, so "A/B" gives "AB". Tokens
// must match in case, so [titel] stays as text. Empty tags leave the mask's own text, as in " - ".
INSTANTIATE_TEST_SUITE_P(
    Naming, MaskTest,
    testing::Values(MaskCase{"[Interpret] - [Titel]", Row("A/B", "Was? Wann"), "AB - Was Wann"},
                    MaskCase{"[Interpret] - [Titel]", Row("", ""), " - "},
                    MaskCase{"[Interpret] - [titel]", Row("A", "T"), "A - [titel]"},
                    // Later tokens are replaced in the growing name.
                    MaskCase{"[Titel]", Row("A", "x [Album] y", "Alb"), "x Alb y"},
                    MaskCase{"[Track-Nr]. [Titel] ([Jahr], [Genre])",
                             Row("", "T", "", "Rock", "1999", "7"), "7. T (1999, Rock)"},
                    MaskCase{"fest", Row("A", "T"), "fest"},
                    MaskCase{"[Interpret][Interpret]", Row("ab", ""), "abab"},
                    MaskCase{"[Titel]", Row("", "a\\b:c*d?e\"f<g>h|i\x01j\tk"), "abcdefghijk"},
                    MaskCase{"[Titel]", Row("", "Ärger über Öl"), "Ärger über Öl"}),
    [](const testing::TestParamInfo<MaskCase>& p) { return "case" + std::to_string(p.index); });

TEST(Naming, SourceNameDropsOnlyTheLastExtension) {
  EXPECT_EQ(BaseNameOf("/musik/song.live.mp3"), "song.live");
  EXPECT_EQ(BaseNameOf("/musik/noext"), "noext");
  // The dot belongs to the folder and must not be taken for the start of an extension.
  EXPECT_EQ(BaseNameOf("/mu.sik/noext"), "noext");
}

TEST(Naming, ExtensionIsLowerCasedFromTheFileName) {
  EXPECT_EQ(LowerExtensionOf("/a/SONG.MP3"), ".mp3");
  EXPECT_EQ(LowerExtensionOf("/a.b/song"), "");
  EXPECT_EQ(LowerExtensionOf("/a/song.m4a"), ".m4a");
}

TEST(Naming, OutputFolderWithAndWithoutSeparator) {
  EXPECT_EQ(OutputFolder("/out/", "/in/a.mp3"), "/out/");
  EXPECT_EQ(OutputFolder("/out", "/in/a.mp3"), "/out/");
  // The placeholder stands for the folder of the source itself.
  EXPECT_EQ(OutputFolder("[Eingabeverzeichnis]", "/in/sub/a.mp3"), "/in/sub/");
}

TEST(Naming, FirstFreePathCountsUpBeforeTheExtension) {
  EXPECT_EQ(FirstFreePath("/o/a.mp3", {}), "/o/a.mp3");
  EXPECT_EQ(FirstFreePath("/o/a.mp3", {"/o/a.mp3"}), "/o/a (2).mp3");
  EXPECT_EQ(FirstFreePath("/o/a.mp3", {"/o/a.mp3", "/o/a (2).mp3"}), "/o/a (3).mp3");
  // Without an extension the number goes to the end. The dot in the folder does not count, and the
  // name's own last space stays, which gives two spaces before "(2)".
  EXPECT_EQ(FirstFreePath("/o.d/ - ", {"/o.d/ - "}), "/o.d/ -  (2)");
}

}  // namespace
}  // namespace sonvia
