// Failure: what went wrong, as a value that crosses layers.
//
// A failure carries a number and a description, the two things the error report of a
// save shows, and the system's error (an errno value) when a system call was the cause. Numbers follow the runtime's numbering where one exists (9 is "index out of
// range"); the others are ours, listed here so that they stay unique. Descriptions are
// UTF-8 and meant for people. Thread-safe: a plain value.
#pragma once

#include <string>
#include <utility>

namespace picresize {

namespace failure_number {
inline constexpr int kSubscriptOutOfRange = 9;   // "下标越界"
inline constexpr int kFileNotFound = 53;         // a path that names nothing
inline constexpr int kPermissionDenied = 70;
inline constexpr int kPathNotFound = 76;         // a folder that is not there
inline constexpr int kBadFileFormat = 321;       // a picture that cannot be decoded
inline constexpr int kOutOfMemory = 7;
inline constexpr int kDeviceIoError = 57;        // a read or write that failed (disk full, …)
inline constexpr int kInvalidArgument = 5;
inline constexpr int kDiskFull = 61;              // no space left for a write
inline constexpr int kBadFileName = 52;           // a name the system refuses (too long, …)
inline constexpr int kFileAlreadyExists = 58;     // a name that must be new is taken
inline constexpr int kTooManyFiles = 67;          // no file descriptor left
inline constexpr int kDeviceUnavailable = 68;     // the device behind a path is gone
inline constexpr int kPathFileAccessError = 75;   // a folder where a file belongs; a read-only file
inline constexpr int kUserInterrupt = 18;         // a load or save given up because a stop was asked
}  // namespace failure_number

struct Failure {
  int number = 0;
  std::string description;
  // The errno behind it, for a short code that does not change with the words
  // (ErrnoCode in platform/errno_failure.h); 0 when no system call failed.
  int systemError = 0;

  Failure() = default;
  Failure(int n, std::string d) : number(n), description(std::move(d)) {}
};

}  // namespace picresize
