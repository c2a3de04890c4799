// WriteFileAtomically: puts bytes at a path so that the path holds either its earlier file
// or the complete new one, never a part.
//
// The bytes go to a new temporary file in the destination's own folder: an unnamed one
// (O_TMPFILE) where the file system has them, so that a process killed mid-write leaves
// nothing behind; elsewhere a named one, ".picresize-PID-RANDOM.tmp" (platform/
// temporary_name.h). The finished file is then linked in under its final name, or renamed
// over an earlier file of that name, so a reader never sees a part.
//
// A temporary has a name where the file system has no unnamed files (FAT, exFAT, NFS,
// FUSE), and anywhere for the moment between the link under a temporary name and the
// rename over an earlier file. From before it has a name until the rename, the writer
// holds a lock on it (platform/temporary_lock.h), which the system lets go of when the
// process dies, so a later batch into the folder (RemoveAbandonedTemporaries) removes what
// a killed writer left and never what a live one, on this machine or another, is writing.
// Where the file system has no locks, nothing removes it; the name says what it is.
//
// An earlier file keeps its permission bits (and its owner, where the process may give it
// away). One that this process may not write by its permission bits is read-only and is
// never replaced: the write fails and the file stays as it was. Root may write anything,
// so for root a file is read-only when it has no write bit at all. A folder of that name
// fails as a folder. On any failure (missing folder, no right to write, read-only file
// system, disk full on write or close) the temporary file is removed, the earlier file is
// untouched and the failure is returned. Any thread; two writers of different paths never
// meet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/result.h"

namespace picresize::imaging {

struct AtomicWriteOptions {
  // Off: always a named temporary, as on a file system without unnamed ones.
  bool unnamedTemporary = true;
};

Status WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes,
                           AtomicWriteOptions options = {});

}  // namespace picresize::imaging
