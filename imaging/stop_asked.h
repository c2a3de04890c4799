// StopAsked: the one place where a load looks at its options' stop flag.
//
// Every check of LoadOptions::abandon goes through here, so that the progress callback sees
// each of them. Any thread: the loading one.
#pragma once

#include <atomic>

#include "imaging/picture_io.h"

namespace picresize::imaging {

inline bool StopAsked(const LoadOptions& options) {
  if (options.progress) options.progress();
  return options.abandon != nullptr && options.abandon->load(std::memory_order_relaxed);
}

// The same for a save, which has the flag alone.
inline bool StopAsked(const std::atomic<bool>* abandon) {
  return abandon != nullptr && abandon->load(std::memory_order_relaxed);
}

}  // namespace picresize::imaging
