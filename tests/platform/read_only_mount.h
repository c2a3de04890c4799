// InReadOnlyMount: runs part of a test against a real read-only file system.
//
// Root ignores permission bits, so "cannot write here" is made the one way that stops root
// too: a small tmpfs mounted read-only. The mount is made in a child process inside a
// mount namespace of its own, so nothing outside the child ever sees it, and it is gone
// when the child ends, whatever the test does. `prepare` runs while the tmpfs is still
// writable (to leave files there); `run` runs after it has been made read-only, and its
// text is handed back to the test. Where namespaces or mounts are not allowed (not root),
// `available` is false and the test should skip. Test thread only.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace picresize::testing {

struct ReadOnlyMountRun {
  bool available = false;
  std::string why;     // when not available
  std::string output;  // what `run` gave back
};

inline ReadOnlyMountRun InReadOnlyMount(const std::function<void(const std::string&)>& prepare,
                                        const std::function<std::string(const std::string&)>& run) {
  ReadOnlyMountRun result;
  std::string folder = (std::filesystem::temp_directory_path() / "picresize-ro-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) {
    result.why = std::string("mkdtemp: ") + std::strerror(errno);
    return result;
  }
  int fds[2];
  if (::pipe(fds) != 0) {
    result.why = std::string("pipe: ") + std::strerror(errno);
    ::rmdir(folder.c_str());
    return result;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    const auto say = [&](const std::string& text) {
      const char* p = text.data();
      std::size_t left = text.size();
      while (left > 0) {
        const ssize_t put = ::write(fds[1], p, left);
        if (put <= 0) break;
        p += put;
        left -= static_cast<std::size_t>(put);
      }
    };
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=4m,mode=0755") != 0) {
      say(std::string("mount namespace: ") + std::strerror(errno));
      ::_exit(3);
    }
    prepare(folder);
    if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      say(std::string("remount read-only: ") + std::strerror(errno));
      ::_exit(3);
    }
    say(run(folder));
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string text;
  char buffer[512];
  for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fds[0]);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) {
    result.why = "fork failed";
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    result.available = true;
    result.output = text;
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == 3) {
    result.why = text;
  } else {
    result.available = true;  // the child died inside `run`: a fault of the code under test
    result.output = "child ended abnormally, status " + std::to_string(status);
  }
  ::rmdir(folder.c_str());
  return result;
}

}  // namespace picresize::testing
