/*
 * Checks the table of output formats against a second list written out here, so that a changed
 * index, name, extension or settings tab shows up. The lookups by index, name and id must all lead
 * to the same entry, and the remaining tests check rules that hold across the table, such as
 * unique names and the sample depth each format receives.
 */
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

// Rows stand in the order of their index. AAC's ".m4a" holds only for the container chosen in the
// test below, as its extension depends on the settings.
const FormatRow kRows[] = {
    {0, "MPEG-1 Audio Layer 3 (MP3)", "mp3", ".mp3", 1},
    {1, "WAVE (WAV)", "wav", ".wav", 0},
    {2, "Windows Media Audio (WMA)", "wma", ".wma", 3},
    {3, "Vorbis OGG (OGG)", "ogg", ".ogg", 2},
    {4, "Advanced Audio Codec (AAC)", "aac", ".m4a", 4},
    {5, "MPEG-1 Audio Layer 2 (MP2)", "mp2", ".mp2", -1},
    {6, "Free Lossless Audio Codec (FLAC)", "flac", ".flac", 6},
    {7, "Opus (OPUS)", "opus", ".opus", 7},
    {8, "Apple Lossless (ALAC)", "alac", ".m4a", 0},
};

TEST(OutputFormats, EveryFormatIsFoundByItsIndexAndName) {
  EncoderSettings settings;
  settings.cbAACOutFormat = 2;
  // A format added without a row here fails at once, and the bounds checked at the end rely on the
  // same count.
  ASSERT_EQ(OutputFormats().size(), std::size(kRows));
  for (const FormatRow& row : kRows) {
    const OutputFormatInfo* f = FormatAtIndex(row.index);
    ASSERT_NE(f, nullptr) << row.index;
    EXPECT_EQ(f->listText, row.text);
    EXPECT_EQ(f->cliName, row.cliName);
    EXPECT_EQ(f->settingsTab, row.tab) << row.text;
    EXPECT_EQ(ExtensionOf(*f, settings), row.extension);
    // Compares addresses and not contents: each lookup has to return the one entry in the table,
    // not a copy.
    EXPECT_EQ(FormatByCliName(row.cliName), f);
    EXPECT_EQ(&FormatInfo(f->id), f);
  }
  EXPECT_EQ(FormatAtIndex(-1), nullptr);
  // The first index past the end, 9 for nine formats, gives null, just as -1 does.
  EXPECT_EQ(FormatAtIndex(static_cast<int>(std::size(kRows))), nullptr);
  // Upper and lower case do not matter, but the whole name has to match, so "flac2" finds nothing.
  EXPECT_EQ(FormatByCliName("MP2"), FormatAtIndex(5));
  EXPECT_EQ(FormatByCliName("flac2"), nullptr);
}

TEST(OutputFormats, TheAacContainerPicksExtensionAndTags) {
  const OutputFormatInfo& aac = *FormatByCliName("aac");
  // The position in this list is the value of cbAACOutFormat. A bare .aac file takes no tags,
  // while the other three share the MP4 kind.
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
  // With nothing chosen the extension is empty instead of being looked up at -1.
  EXPECT_EQ(ExtensionOf(aac, settings), "");
}

TEST(OutputFormats, EachFormatHasItsOwnNamesAndAWriter) {
  std::set<std::string_view> names, texts;
  for (const OutputFormatInfo& f : OutputFormats()) {
    // insert reports false in second when the text is already there, which reveals two formats
    // sharing a name.
    EXPECT_TRUE(names.insert(f.cliName).second) << f.cliName;
    EXPECT_TRUE(texts.insert(f.listText).second) << f.listText;
    EXPECT_NE(f.write, nullptr);
    EXPECT_NE(f.configure, nullptr);
    EXPECT_FALSE(f.extensions.empty());
    // Controls are optional, and so is the quality control in them; its range is checked only
    // where it exists.
    if (f.controls != nullptr && f.controls->quality != nullptr) {
      EXPECT_LT(f.controls->qualityMinimum, f.controls->qualityMaximum);
    }
    if (f.bitrates == BitrateTable::Kbps) {
      // A format whose bitrate is given in kbps has to have controls, because its limits are kept
      // there. The check must stop before they are read.
      ASSERT_NE(f.controls, nullptr);
      EXPECT_LT(f.controls->bitrateMinimum, f.controls->bitrateMaximum);
    }
  }
}

// For MP2 and MP3 the number is a position in a table, and position 0 is 32 in one and 8 in the
// other. For Opus it is the bitrate itself, so 96 stays 96.
TEST(OutputFormats, Mp2ReadsItsOwnBitrateTableAndOpusItsKbps) {
  EXPECT_EQ(FormatBitrate(*FormatByCliName("mp2"), 0), 32);
  EXPECT_EQ(FormatBitrate(*FormatByCliName("mp3"), 0), 8);
  EXPECT_EQ(FormatBitrate(*FormatByCliName("opus"), 96), 96);
}

// The lossless formats get the source's depth and are checked sample for sample; every lossy
// one gets more than 16 bits where the source has them; the WAV writer writes 16 as designed.
TEST(OutputFormats, EachFormatGetsTheDepthItKeeps) {
  for (const OutputFormatInfo& f : OutputFormats()) {
    SCOPED_TRACE(std::string(f.cliName));
    const bool lossless = f.id == OutputFormat::Flac || f.id == OutputFormat::Alac;
    const SampleDepth expected = f.id == OutputFormat::Wav ? SampleDepth::Cd
                                 : lossless                ? SampleDepth::Lossless
                                                           : SampleDepth::Full;
    EXPECT_EQ(f.depth, expected);
    EXPECT_EQ(f.fixedFormat, lossless);
    // Opus has a check too, although it is not lossless and its format is not fixed.
    EXPECT_EQ(f.check != nullptr, lossless || f.id == OutputFormat::Opus);
    // Only FLAC, ALAC and Opus are held to 8 channels. For the others the value is compared with
    // itself, so this line sets them no limit.
    EXPECT_EQ(f.maxChannels, lossless || f.id == OutputFormat::Opus ? 8 : f.maxChannels);
  }
  EncoderSettings settings;
  EXPECT_EQ(TagsOf(*FormatByCliName("flac"), settings), TagContainer::Flac);
  EXPECT_EQ(TagsOf(*FormatByCliName("opus"), settings), TagContainer::Ogg);
  EXPECT_EQ(TagsOf(*FormatByCliName("alac"), settings), TagContainer::Mp4);
}

}  // namespace
}  // namespace sonvia::convert
