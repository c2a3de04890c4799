// ErrnoFailure: the one mapping of a system error (an errno value) to a Failure, and
// ErrnoCode: the one mapping of it to a short code for programs.
//
// Every layer that makes a system call on a path turns its errno into a failure here, so one
// errno always gets one number, one wording and one code, whoever met it. Numbers are the
// runtime's (platform/failure.h); the words and codes are the table's
// (platform/failure_words.h), then the path; the failure keeps the errno. Plain functions;
// any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/failure.h"

namespace picresize {

// What the failed call was about. It only changes the words for a name that is not there:
// a file to read that is missing is "file not found"; a missing file to write, or a folder,
// means the folder it should be in is missing, "path not found".
enum class ErrnoSubject { kFileToRead, kFileToWrite, kFolder };

Failure ErrnoFailure(int error, ErrnoSubject subject, const std::string& path);

// The short code of `error`, the same in every language and release: "permission",
// "not-found", "name-too-long", "link-loop", "read-only", "busy", "not-a-file", "exists",
// "disk-full", "too-large", "out-of-memory", "too-many-files", "unavailable", and
// "io-error" for EIO and every cause without a code of its own.
std::string_view ErrnoCode(int error);

// The symbolic name of an errno value ("ESTALE"), the same in every language.
std::string ErrnoName(int error);

}  // namespace picresize
