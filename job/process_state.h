// ProcessState: the five job values that the window keeps for its whole life.
//
// Counters are 32-bit so that a list of a million entries counts right; the error count
// saturates at its largest value. GUI thread only: workers never see it.
#pragma once

#include <QString>
#include <cstdint>

namespace picresize::job {

struct ProcessState {
  std::int32_t intPictureCount = 0;    // entries the last discovery listed
  std::int32_t intProcessedCount = 0;  // one-based position of the entry handled last
  QString strCurrentPicture;           // path of the picture handled last, as shown
  std::int32_t intErrorCount = 0;      // entries of the current or last batch that failed
  bool blnStopProcess = false;         // the window is closing: a running batch ends
};

}  // namespace picresize::job
