// Failure values of the imaging layer: the numbers of platform/failure.h with their
// descriptions, and an errno turned into one of them. Plain functions; any thread.
#pragma once

#include <string>

#include "platform/failure.h"

namespace picresize::imaging {

// A file that is no picture we can decode; `why` says what is wrong with it.
Failure BadPicture(const std::string& why);

// An entry named as a picture that is no regular file: a FIFO, a socket, a device; `kind`
// names which, as its type tells it.
Failure NotAFile(const std::string& kind);

// A link whose target is gone: the picture it led to is lost.
Failure DanglingLink(const std::string& path);

// A picture too large for the limits of imaging/limits.h.
Failure TooLarge(const std::string& why);

// Whether `failure` is memory that ran out ("内存不足", alone or after "图片太大："), which
// another try with more memory free may get past; the limits' refusals share its number
// but not its words.
bool RanOutOfMemory(const Failure& failure);

// The failure of a system call on `path` that set `error` (an errno value), through the
// one mapping of platform/errno_failure.h. `writing` picks the wording for a missing folder
// (path not found) over a missing file.
Failure FromErrno(int error, bool writing, const std::string& what);

// An existing output that may not be written: it is left as it is, never replaced.
Failure ReadOnlyOutput(const std::string& path);

// The picture type outside the table of EncodePicture: number 9.
Failure SubscriptOutOfRange();

// A load or save given up part way because a stop was asked (LoadOptions::abandon);
// `what` says which. Nothing of it was written.
Failure Interrupted(const std::string& what);

// An encoder that could not encode (bad parameters, a library failure).
Failure EncoderFailure(const std::string& why);

}  // namespace picresize::imaging
