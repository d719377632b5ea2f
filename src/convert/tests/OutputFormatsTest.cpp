#include "OutputFormats.h"

#include <gtest/gtest.h>

#include <set>

namespace sonvia::convert {
namespace {

// What the window's list, the settings dialog and the command line show of each format.
struct FormatRow {
  int index;
  const char* text;
  const char* cliName;
  const char* extension;
  int tab;
};

const FormatRow kRows[] = {
    {0, "MPEG-1 Audio Layer 3 (MP3)", "mp3", ".mp3", 1},
    {1, "WAVE (WAV)", "wav", ".wav", 0},
    {2, "Windows Media Audio (WMA)", "wma", ".wma", 3},
    {3, "Vorbis OGG (OGG)", "ogg", ".ogg", 2},
    {4, "Advanced Audio Codec (AAC)", "aac", ".m4a", 4},
    {5, "MPEG-1 Audio Layer 2 (MP2)", "mp2", ".mp2", -1},
};

TEST(OutputFormats, EveryFormatIsFoundByItsIndexAndName) {
  EncoderSettings settings;
  settings.cbAACOutFormat = 2;
  ASSERT_EQ(OutputFormats().size(), std::size(kRows));
  for (const FormatRow& row : kRows) {
    const OutputFormatInfo* f = FormatAtIndex(row.index);
    ASSERT_NE(f, nullptr) << row.index;
    EXPECT_EQ(f->listText, row.text);
    EXPECT_EQ(f->cliName, row.cliName);
    EXPECT_EQ(f->settingsTab, row.tab) << row.text;
    EXPECT_EQ(ExtensionOf(*f, settings), row.extension);
    EXPECT_EQ(FormatByCliName(row.cliName), f);
    EXPECT_EQ(&FormatInfo(f->id), f);
  }
  EXPECT_EQ(FormatAtIndex(-1), nullptr);
  EXPECT_EQ(FormatAtIndex(static_cast<int>(std::size(kRows))), nullptr);
  EXPECT_EQ(FormatByCliName("MP2"), FormatAtIndex(5));
  EXPECT_EQ(FormatByCliName("flac2"), nullptr);
}

TEST(OutputFormats, TheAacContainerPicksExtensionAndTags) {
  const OutputFormatInfo& aac = *FormatByCliName("aac");
  const std::pair<const char*, TagContainer> expected[] = {{".aac", TagContainer::None},
                                                           {".mp4", TagContainer::Mp4},
                                                           {".m4a", TagContainer::Mp4},
                                                           {".m4b", TagContainer::Mp4}};
  EncoderSettings settings;
  for (int i = 0; i < 4; ++i) {
    settings.cbAACOutFormat = i;
    EXPECT_EQ(ExtensionOf(aac, settings), expected[i].first);
    EXPECT_EQ(TagsOf(aac, settings), expected[i].second);
  }
  settings.cbAACOutFormat = -1;  // no item chosen
  EXPECT_EQ(ExtensionOf(aac, settings), "");
}

TEST(OutputFormats, EachFormatHasItsOwnNamesAndAWriter) {
  std::set<std::string_view> names, texts;
  for (const OutputFormatInfo& f : OutputFormats()) {
    EXPECT_TRUE(names.insert(f.cliName).second) << f.cliName;
    EXPECT_TRUE(texts.insert(f.listText).second) << f.listText;
    EXPECT_NE(f.write, nullptr);
    EXPECT_NE(f.configure, nullptr);
    EXPECT_FALSE(f.extensions.empty());
    if (f.controls != nullptr) {
      EXPECT_LT(f.controls->qualityMinimum, f.controls->qualityMaximum);
    }
  }
}

TEST(OutputFormats, Mp2ReadsItsOwnBitrateTable) {
  EXPECT_EQ(FormatBitrate(*FormatByCliName("mp2"), 0), 32);
  EXPECT_EQ(FormatBitrate(*FormatByCliName("mp3"), 0), 8);
}

}  // namespace
}  // namespace sonvia::convert
