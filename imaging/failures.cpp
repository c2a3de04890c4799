/*
 * Builds the failures whose kind, path or system error needs setting beyond the bare kind, and
 * sends errno values through the shared mapping.
 */
#include "imaging/failures.h"

#include <cerrno>

#include "platform/errno_failure.h"

namespace picresize::imaging {

Failure DanglingLink(const std::string& path) {
  Failure failure(FailureKind::kDanglingLink, path);
  // No errno is passed in, so the code is set by hand to match a target that does not exist.
  failure.systemError = ENOENT;
  return failure;
}

bool RanOutOfMemory(const Failure& failure) { return failure.code() == WordsOf(FailureKind::kOutOfMemory).code; }

Failure FromErrno(int error, bool writing, const std::string& what) {
  return ErrnoFailure(error, writing ? ErrnoSubject::kFileToWrite : ErrnoSubject::kFileToRead, what);
}

Failure ReadOnlyOutput(const std::string& path) { return Failure(FailureKind::kReadOnlyOutput, path); }

Failure SubscriptOutOfRange() { return Failure(FailureKind::kSubscriptOutOfRange); }

}  // namespace picresize::imaging
