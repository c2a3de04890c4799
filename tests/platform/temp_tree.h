// TempTree: a scratch folder tree for tests, removed with everything in it at the end.
//
// Names are raw bytes, so a test can make names that are not UTF-8. Every maker fails the
// test (through ADD_FAILURE) if the file system refuses. Test thread only.
#pragma once

#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace picresize::testing {

class TempTree {
 public:
  TempTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "picresize-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    root_ = pattern;
  }
  ~TempTree() { RemoveAll(AT_FDCWD, root_); }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  std::string Path(const std::string& rel) const { return rel.empty() ? root_ : root_ + "/" + rel; }

  // Makes the folder and every missing folder above it.
  void Dir(const std::string& rel) const {
    std::error_code ec;
    std::filesystem::create_directories(Path(rel), ec);
    if (ec) ADD_FAILURE() << "mkdir " << rel << ": " << ec.message();
  }
  // Makes, below `rel`, a chain of folders with 200-byte names until the full path is
  // longer than `length` bytes, and gives back that path. Each folder is made relative to
  // the one above it, so the chain can go past what a single path may name (PATH_MAX).
  std::string DeepChain(const std::string& rel, std::size_t length) const {
    Dir(rel);
    std::string path = Path(rel);
    int at = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const std::string name(200, 'd');
    while (at >= 0 && path.size() <= length) {
      if (::mkdirat(at, name.c_str(), 0755) != 0) ADD_FAILURE() << "mkdirat: " << std::strerror(errno);
      const int next = ::openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      ::close(at);
      at = next;
      path += "/" + name;
    }
    if (at < 0) ADD_FAILURE() << "openat: " << std::strerror(errno);
    ::close(at);
    return path;
  }
  // Makes a file holding `content` at the end of a chain that DeepChain made (`chain` is
  // its path, `name` the file's name).
  static void FileInChain(const std::string& chain, const std::string& name,
                          const std::string& content = {}) {
    int at = AT_FDCWD;
    std::string rest = chain;
    // Walks down in pieces of at most about 2000 bytes, cut at a "/".
    while (rest.size() > 2000) {
      const auto cut = rest.rfind('/', 2000);
      const int next = ::openat(at, rest.substr(0, cut).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (at != AT_FDCWD) ::close(at);
      at = next;
      rest = rest.substr(cut + 1);
      if (at < 0) break;
    }
    const int folder = at < 0 ? -1 : ::openat(at, rest.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int fd = folder < 0 ? -1 : ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) ADD_FAILURE() << "create in chain: " << std::strerror(errno);
    if (fd >= 0 && ::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size()))
      ADD_FAILURE() << "write in chain: " << std::strerror(errno);
    if (fd >= 0) ::close(fd);
    if (folder >= 0) ::close(folder);
    if (at >= 0 && at != AT_FDCWD) ::close(at);
  }
  // Makes an empty file, and the folders above it.
  void File(const std::string& rel) const {
    ParentOf(rel);
    FILE* f = std::fopen(Path(rel).c_str(), "wb");
    if (!f) {
      ADD_FAILURE() << "create " << rel << ": " << std::strerror(errno);
      return;
    }
    std::fclose(f);
  }
  // A symbolic link at `rel` whose content is `target` as given (absolute or relative).
  void Link(const std::string& rel, const std::string& target) const {
    ParentOf(rel);
    if (::symlink(target.c_str(), Path(rel).c_str()) != 0)
      ADD_FAILURE() << "symlink " << rel << ": " << std::strerror(errno);
  }
  void Fifo(const std::string& rel) const {
    ParentOf(rel);
    if (::mkfifo(Path(rel).c_str(), 0644) != 0)
      ADD_FAILURE() << "mkfifo " << rel << ": " << std::strerror(errno);
  }
  // A bound Unix socket left on disk after its descriptor is closed.
  void Socket(const std::string& rel) const {
    ParentOf(rel);
    const std::string p = Path(rel);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (p.size() >= sizeof(addr.sun_path)) {
      ADD_FAILURE() << "socket path too long: " << p;
      return;
    }
    std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0)
      ADD_FAILURE() << "socket " << rel << ": " << std::strerror(errno);
    if (fd >= 0) ::close(fd);
  }

 private:
  // Removes `name` (relative to the folder `at`) with everything in it, at any depth: each
  // folder is read and emptied through its own descriptor, so no path ever grows long.
  static void RemoveAll(int at, const std::string& name) {
    if (::unlinkat(at, name.c_str(), 0) == 0 || errno == ENOENT) return;
    const int fd = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
      ::close(fd);
      return;
    }
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    for (const std::string& n : names) RemoveAll(::dirfd(dir), n);
    ::closedir(dir);
    ::unlinkat(at, name.c_str(), AT_REMOVEDIR);
  }

  void ParentOf(const std::string& rel) const {
    const auto slash = rel.rfind('/');
    if (slash != std::string::npos) Dir(rel.substr(0, slash));
  }

  std::string root_;
};

}  // namespace picresize::testing
