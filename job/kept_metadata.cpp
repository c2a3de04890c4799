/*
 * Carries a source file's metadata to its output in two independent steps: one fills the picture
 * in memory and reports trouble only as notes, the other stamps a file that must already exist and
 * returns a failure.
 */
#include "job/kept_metadata.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "imaging/metadata/source_metadata.h"
#include "platform/errno_failure.h"
#include "platform/open_path.h"

namespace picresize::job {
void AttachSourceMetadata(const std::string& source, MetadataKeeping keeping, imaging::Picture& pict,
                          std::vector<FailureNote>& notKept) {
  if (keeping == MetadataKeeping::kNone) return;
  Result<imaging::SourceMetadata> found = imaging::ReadSourceMetadata(source, notKept);
  if (!found) {
    notKept.push_back(NoteWithReason(FailureKind::kMetadataUnread, found.failure()));
    return;
  }
  // Takes the picture's width and height as they are now, so any resizing must come before this
  // call.
  pict.metadata = imaging::OutputMetadata(
      found.value(), {pict.width, pict.height, keeping == MetadataKeeping::kAll}, notKept);
}

Status CopyModificationTime(const std::string& source, const std::string& output) {
  // Through its folder when the path is longer than PATH_MAX, as the load reached it.
  const PathAt at(source);
  struct stat st {};
  // Flags of 0 follow a symbolic link, so the time is its target's.
  if (!at.valid() || ::fstatat(at.folder(), at.name(), &st, 0) != 0) {
    return ErrnoFailure(errno, ErrnoSubject::kFileToRead, source);
  }
  // The first entry is the access time, which UTIME_OMIT leaves as it is.
  const timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
  if (::utimensat(AT_FDCWD, output.c_str(), times, 0) != 0) {
    return ErrnoFailure(errno, ErrnoSubject::kFileToWrite, output);
  }
  return {};
}

}  // namespace picresize::job
