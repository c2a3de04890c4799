// The lock that tells a live writer's temporary file from one that a dead writer left.
//
// A writer holds LockTemporary() on its temporary (an exclusive open-file-description lock
// on the whole file, fcntl F_OFD_SETLKW) from before the temporary has a name, or at once
// after it is created under one, until it has been renamed into place. The system lets go
// of the lock when the process ends, however it ends (SIGKILL too); on NFS the server does,
// when the client says so or, for a machine that died, when its lease runs out. A host
// name and a process id cannot tell a dead run from a live one across containers or
// machines that share a folder; the lock can.
//
// RemoveAbandonedTemporaries() removes each ".picresize-*.tmp" of a folder whose lock it
// can take (a shared lock, held while it checks that the name still holds the file it
// locked and removes it), so only temporaries whose writer has gone. One whose lock is held
// stays, as does one it cannot open, and every one on a file system without locks (where
// LockTemporary fails as well). Any thread.
#pragma once

#include <cstddef>
#include <string>

namespace picresize {

// Waits for the lock on the temporary open for writing at `fd` (a remover holds it only
// for a moment). False where the file system has no locks: the write goes on without one.
bool LockTemporary(int fd);

// After LockTemporary on a temporary created under `name`: whether `name` still holds the
// file open at `fd`, i.e. no remover took it between its creation and the lock.
bool StillNamed(int fd, const std::string& name);

// The number of abandoned temporaries removed from `folder` (raw bytes).
std::size_t RemoveAbandonedTemporaries(const std::string& folder);

}  // namespace picresize
