// ErrnoFailure: the one mapping of a system error (an errno value) to a Failure.
//
// Every layer that makes a system call on a path turns its errno into a failure here, so one
// errno always gets one number and one wording, whoever met it. Numbers are the runtime's
// (platform/failure.h); the description names the cause in the window's words, then the
// path. Plain function; any thread.
#pragma once

#include <string>

#include "platform/failure.h"

namespace picresize {

// What the failed call was about. It only changes the words for a name that is not there:
// a file to read that is missing is "file not found"; a missing file to write, or a folder,
// means the folder it should be in is missing, "path not found".
enum class ErrnoSubject { kFileToRead, kFileToWrite, kFolder };

Failure ErrnoFailure(int error, ErrnoSubject subject, const std::string& path);

}  // namespace picresize
