/*
 * Sorts errno values into failure kinds through one switch, which serves both the full failure and
 * the short code, so the two cannot disagree. ErrnoFailure adds the raw errno to the result, while
 * ErrnoCode builds a failure without a path just to read its code.
 */
#include "platform/errno_failure.h"

#include <cerrno>
#include <cstring>

namespace picresize {

using K = FailureKind;

namespace {

Failure Described(int error, ErrnoSubject subject, const std::string& path) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      // ENOTDIR, a parent in the path that is no folder, counts as a missing name too.
      return Failure(subject == ErrnoSubject::kFileToRead ? K::kFileNotFound : K::kPathNotFound, path);
    case ELOOP:
      return Failure(K::kTooManyLinks, path);
    case ENAMETOOLONG:
      return Failure(K::kNameTooLong, path);
    case EACCES:
    case EPERM:
      return Failure(K::kPermissionDenied, path);
    case EROFS:
      return Failure(K::kReadOnlyFileSystem, path);
    case EBUSY:
    case ETXTBSY:
      return Failure(K::kFileBusy, path);
    case EISDIR:
      return Failure(K::kIsAFolder, path);
    case EEXIST:
      return Failure(K::kFileExists, path);
    case ENOSPC:
    case EDQUOT:
      return Failure(K::kDiskFull, path);
    case EFBIG:
      return Failure(K::kFileTooBig, path);
    case ENOMEM:
      return Failure(K::kSystemOutOfMemory, path);
    case EMFILE:
    case ENFILE:
      return Failure(K::kTooManyOpenFiles, path);
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return Failure(K::kDeviceUnavailable, path);
    case EIO:
      return Failure(K::kDeviceIoError, path);
    default:
      // A cause without words of its own keeps its errno name, so it can still be told
      // apart, in every language alike.
      return Failure(K::kOtherSystemError, path + " (" + ErrnoName(error) + ")");
  }
}

}  // namespace

Failure ErrnoFailure(int error, ErrnoSubject subject, const std::string& path) {
  Failure failure = Described(error, subject, path);
  // Several errnos share a kind, such as EACCES and EPERM, so the kind alone could not give the
  // value back.
  failure.systemError = error;
  return failure;
}

// The Failure is a temporary, so the returned view has to refer to the table's text and not to a
// member.
std::string_view ErrnoCode(int error) { return Described(error, ErrnoSubject::kFileToRead, {}).code(); }

std::string ErrnoName(int error) {
  // glibc returns null for a number it does not know, which then reads like "errno 9999".
  const char* name = ::strerrorname_np(error);
  return name ? name : "errno " + std::to_string(error);
}

}  // namespace picresize
