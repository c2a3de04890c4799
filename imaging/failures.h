// Failure values of the imaging layer: the kinds of platform/failure_words.h that need more
// than their kind, and an errno turned into one of them. Plain functions; any thread.
#pragma once

#include <string>

#include "platform/failure.h"

namespace picresize::imaging {

// A link whose target is gone: the picture it led to is lost.
Failure DanglingLink(const std::string& path);

// Whether `failure` is memory that ran out, which another try with more memory free may get
// past; the limits' refusals share its number but not its code.
bool RanOutOfMemory(const Failure& failure);

// The failure of a system call on `path` that set `error` (an errno value), through the
// one mapping of platform/errno_failure.h. `writing` picks the wording for a missing folder
// (path not found) over a missing file.
Failure FromErrno(int error, bool writing, const std::string& what);

// An existing output that may not be written: it is left as it is, never replaced.
Failure ReadOnlyOutput(const std::string& path);

// The picture type outside the table of EncodePicture: number 9.
Failure SubscriptOutOfRange();

}  // namespace picresize::imaging
