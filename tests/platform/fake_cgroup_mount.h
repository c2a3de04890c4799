// MountFakeCgroups: a container's cgroup files, made up, seen by one process alone.
//
// In the calling process, which must be a child made for it (fork, or QProcess's child
// modifier): a mount namespace of its own in which TREE/sys/fs/cgroup covers
// /sys/fs/cgroup and TREE/proc/self/cgroup covers the process's own /proc/self/cgroup, so
// that the program reads the limits a container would show it. The machine's cgroups and
// every other process see nothing of it, and it ends with the process. Nothing enforces a
// fake limit: what is tested is what the program makes of it. Only system calls on paths
// made beforehand, so that it may run between fork and exec. Returns 0, or the errno of the
// step that the system refused (not root, no CAP_SYS_ADMIN, a seccomp filter, no
// /sys/fs/cgroup to cover): the test then skips, saying why (FakeCgroupsUnavailable).
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "tests/platform/temp_tree.h"

namespace picresize::testing {

// The two paths that MountFakeCgroups covers the real ones with, made before the fork.
struct FakeCgroups {
  std::string sys;   // TREE/sys/fs/cgroup
  std::string proc;  // TREE/proc/self/cgroup
};

// A fake tree in `tree`: ROOT/proc/self/cgroup holds `procCgroup`, each file of `files` (a
// path under sys/fs/cgroup, its text) is written.
inline FakeCgroups WriteFakeCgroups(const TempTree& tree, const std::string& procCgroup,
                                    const std::map<std::string, std::string>& files) {
  tree.Dir("proc/self");
  tree.Dir("sys/fs/cgroup");
  std::ofstream(tree.Path("proc/self/cgroup")) << procCgroup;
  for (const auto& [rel, text] : files) {
    const std::string path = "sys/fs/cgroup/" + rel;
    tree.Dir(path.substr(0, path.rfind('/')));
    std::ofstream(tree.Path(path)) << text;
  }
  return {tree.Path("sys/fs/cgroup"), tree.Path("proc/self/cgroup")};
}

inline int MountFakeCgroups(const FakeCgroups& fake) noexcept {
  if (::unshare(CLONE_NEWNS) != 0) return errno;
  // Nothing mounted here may reach the namespace it came from.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return errno;
  if (::mount(fake.sys.c_str(), "/sys/fs/cgroup", nullptr, MS_BIND, nullptr) != 0) return errno;
  if (::mount(fake.proc.c_str(), "/proc/self/cgroup", nullptr, MS_BIND, nullptr) != 0) return errno;
  return 0;
}

// Empty when MountFakeCgroups works here (tried in a child on an empty tree); else why not.
inline std::string FakeCgroupsUnavailable() {
  TempTree tree;
  const FakeCgroups fake = WriteFakeCgroups(tree, "0::/\n", {});
  const pid_t child = ::fork();
  if (child == 0) ::_exit(MountFakeCgroups(fake));
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return "fork failed";
  if (WEXITSTATUS(status) == 0) return {};
  return std::string("no private mount namespace over /sys/fs/cgroup here (") + std::strerror(WEXITSTATUS(status)) +
         "; needs root or CAP_SYS_ADMIN)";
}

}  // namespace picresize::testing
