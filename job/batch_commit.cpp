#include "job/batch_commit.h"

#include <limits>

namespace picresize::job {

void BeginBatch(ProcessState& state) { state.intErrorCount = 0; }

QString CommitBatchEntry(ProcessState& state, std::size_t index, const QString& shownPath, bool ok) {
  if (!ok && state.intErrorCount < std::numeric_limits<std::int32_t>::max()) ++state.intErrorCount;
  state.strCurrentPicture = shownPath;
  // The list holds at most what a 32-bit count can say; beyond it the count stays at its top.
  state.intProcessedCount = index < static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())
                                ? static_cast<std::int32_t>(index + 1)
                                : std::numeric_limits<std::int32_t>::max();
  return (ok ? kMarkOk : kMarkFailed) + QLatin1Char(' ') + shownPath;
}

}  // namespace picresize::job
