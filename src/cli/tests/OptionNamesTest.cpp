// Long options as both programs take them: whole, shortened, or a near name suggested.
#include "OptionNames.h"

#include <gtest/gtest.h>

namespace sonvia::cli {
namespace {

// The cases below lean on shared beginnings: "keep-names" and "keep-tree" part only after "keep-",
// and "tag" is itself the beginning of "tags-only". A further name starting with "f" would make
// the case "f" ambiguous.
const std::vector<std::string> kNames = {"format", "output",  "keep-names", "keep-tree",
                                         "tag",    "dry-run", "quiet",      "tags-only"};

TEST(OptionNamesTest, AWholeNameOrABeginningOnlyOneNameHasMatches) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"format", "format"},    {"f", "format"}, {"forma", "format"},
      {"keep-t", "keep-tree"}, {"tag", "tag"},  // whole, though "tags-only" begins so too
      {"tags", "tags-only"},
  };
  for (const auto& [given, name] : cases) {
    // On a mismatch the failure text prints the error as well, which tells an ambiguous name from
    // an unknown one.
    const LongOptionMatch match = MatchLongOption(given, kNames);
    EXPECT_EQ(match.name, name) << given << ": " << match.error;
    EXPECT_EQ(match.error, "");
  }
}

TEST(OptionNamesTest, OtherNamesSayWhyAndSuggestTheNearest) {
  // Errors are compared whole, so wording and order count: both candidates appear in the order
  // they have in kNames.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"keep", "Mehrdeutige Option: --keep (--keep-names oder --keep-tree)"},
      {"ta", "Mehrdeutige Option: --ta (--tag oder --tags-only)"},
      {"fromat", "Unbekannte Option: --fromat (meinten Sie --format?)"},  // two swapped
      {"ouput", "Unbekannte Option: --ouput (meinten Sie --output?)"},    // one missing
      {"dryrun", "Unbekannte Option: --dryrun (meinten Sie --dry-run?)"},
      {"quite", "Unbekannte Option: --quite (meinten Sie --quiet?)"},
      {"qx", "Unbekannte Option: --qx"},  // too short to guess from
      {"falsch", "Unbekannte Option: --falsch"},
      {"", "Unbekannte Option: --"},
  };
  for (const auto& [given, error] : cases) {
    const LongOptionMatch match = MatchLongOption(given, kNames);
    // The name stays empty even where the text suggests one: a near name is only offered, never
    // taken as the match.
    EXPECT_EQ(match.name, "") << given;
    EXPECT_EQ(match.error, error);
  }
}

}  // namespace
}  // namespace sonvia::cli
