#include "BitrateTables.h"

#include <gtest/gtest.h>

namespace sonvia {
namespace {

struct BitrateCase {
  int index;
  int general;
  int mp2;
};
void PrintTo(const BitrateCase& c, std::ostream* os) {
  *os << c.index;
}

class BitrateFromIndexTest : public ::testing::TestWithParam<BitrateCase> {};

TEST_P(BitrateFromIndexTest, TableChosenByFormat) {
  EXPECT_EQ(BitrateFromIndex(GetParam().index, false), GetParam().general);
  EXPECT_EQ(BitrateFromIndex(GetParam().index, true), GetParam().mp2);
}

// An index past the table (no selection, or 14 to 17 of an 18-item list while MP2) gives 0.
INSTANTIATE_TEST_SUITE_P(Cases, BitrateFromIndexTest,
                         ::testing::Values(BitrateCase{0, 8, 32}, BitrateCase{11, 128, 256},
                                           BitrateCase{13, 160, 384}, BitrateCase{14, 192, 0},
                                           BitrateCase{17, 320, 0}, BitrateCase{18, 0, 0},
                                           BitrateCase{-1, 0, 0}));

}  // namespace
}  // namespace sonvia
