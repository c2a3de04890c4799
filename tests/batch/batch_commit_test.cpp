// The commit's effect on the job state.
#include <gtest/gtest.h>

#include <limits>

#include "job/batch_commit.h"

namespace picresize::job {
namespace {

TEST(BatchCommit, MarksTheEntryAndCountsOnlyThisBatchsFailures) {
  ProcessState state;
  state.intErrorCount = 5;  // left by an earlier batch
  state.intPictureCount = 3;
  // Without this reset the five old failures would add to the one at index 1, and the final count
  // would be 6 instead of 1.
  BeginBatch(state);
  EXPECT_EQ(state.intErrorCount, 0);

  EXPECT_EQ(CommitBatchEntry(state, 0, QStringLiteral("/p/a.jpg"), true), QStringLiteral("√ /p/a.jpg"));
  EXPECT_EQ(CommitBatchEntry(state, 1, QStringLiteral("/p/b.jpg"), false), QStringLiteral("× /p/b.jpg"));
  EXPECT_EQ(CommitBatchEntry(state, 2, QStringLiteral("/p/c.jpg"), true), QStringLiteral("\u221A /p/c.jpg"));
  EXPECT_EQ(state.intProcessedCount, 3);
  EXPECT_EQ(state.strCurrentPicture, QStringLiteral("/p/c.jpg"));
  EXPECT_EQ(state.intErrorCount, 1);
  EXPECT_EQ(state.intPictureCount, 3);  // discovery's, untouched
}

TEST(BatchCommit, TheErrorCountStopsAtItsLargestValue) {
  ProcessState state;
  // Starts at the limit, where a plain increment for one more failure would overflow the signed
  // 32-bit count.
  state.intErrorCount = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(CommitBatchEntry(state, 7, QStringLiteral("x"), false), QStringLiteral("\u00D7 x"));
  EXPECT_EQ(state.intErrorCount, std::numeric_limits<std::int32_t>::max());
  // The count follows the entry's index, 7 + 1 = 8, not the number of commits, which is one here.
  EXPECT_EQ(state.intProcessedCount, 8);
}

}  // namespace
}  // namespace picresize::job
