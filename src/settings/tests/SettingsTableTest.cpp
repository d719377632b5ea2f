#include "SettingsTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace sonvia {
namespace {

// A file written from scratch holds each section once, in order, so the table must list the
// settings section by section.
TEST(SettingsTableTest, SettingsComeSectionBySectionWithUniqueKeys) {
  std::size_t section = 0;
  std::set<std::string_view> keys;
  for (const Setting& s : kSettings) {
    while (section < kSettingsSections.size() && kSettingsSections[section] != s.section) {
      ++section;
    }
    ASSERT_LT(section, kSettingsSections.size()) << s.key << " is out of section order";
    EXPECT_TRUE(keys.insert(s.key).second) << s.key;
  }
  EXPECT_EQ(section, kSettingsSections.size() - 1);
}

TEST(SettingsTableTest, PathAppendsSlashAndName) {
  EXPECT_EQ(SettingsFilePath("/home/u/music"), "/home/u/music/settings.ini");
}

}  // namespace
}  // namespace sonvia
