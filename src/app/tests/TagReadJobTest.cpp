/*
 * Checks that a TagReadJob gives the same cells for each file as a direct call of
 * ReadSourceTagCells, and that it can be destroyed before it is done. A caller waits with the
 * number of results already taken, takes the new ones by index and repeats.
 */
#include "TagReadJob.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "SourceTagCells.h"

namespace sonvia {
namespace {

// Five paths per copy, so 200 copies give 1000. A missing file and one without tags are among
// them, so that they too must keep their place in the order.
std::vector<std::string> Files(int copies) {
  const std::string dir = SONVIA_TESTDATA_DIR "/tags/real/";
  std::vector<std::string> paths;
  for (int i = 0; i < copies; ++i) {
    for (const char* name : {"mp3-id3v24-utf8.mp3", "ogg-vorbis-utf8-nonascii.ogg",
                             "wma-v2-cd-ecd-small.wma", "no-such-file.mp3", "mp3-notags.mp3"})
      paths.push_back(dir + name);
  }
  return paths;
}

TEST(TagReadJob, GivesWhatTheReadersGiveInFileOrder) {
  const std::vector<std::string> paths = Files(200);
  TagReadJob job(paths);
  ASSERT_EQ(job.Size(), paths.size());
  std::size_t taken = 0;
  // Makes a stuck job fail the count below instead of hanging the test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (taken < paths.size() && std::chrono::steady_clock::now() < deadline) {
    // Counts the results ready from index taken on: with 5 taken and 3 ready, indices 5 to 7
    // follow. It may be 0 after the wait, and the loop then tries again.
    const std::size_t ready = job.WaitForResults(taken, std::chrono::milliseconds(100));
    for (std::size_t i = taken; i < taken + ready; ++i)
      ASSERT_EQ(job.TakeResult(i), ReadSourceTagCells(paths[i])) << paths[i];
    taken += ready;
  }
  EXPECT_EQ(taken, paths.size());
  EXPECT_EQ(job.WaitForResults(paths.size(), std::chrono::milliseconds(0)), 0u);
}

// Dropped with most files unread, the job stops its workers and waits for them.
TEST(TagReadJob, CanBeDroppedUnfinished) {
  TagReadJob job(Files(2000));
  ASSERT_EQ(job.Size(), 10000u);
  static_cast<void>(job.WaitForResults(0, std::chrono::milliseconds(0)));
}

}  // namespace
}  // namespace sonvia
