// TempTree: a scratch folder tree for tests, removed with everything in it at the end.
//
// Names are raw bytes, so a test can make names that are not UTF-8. Every maker fails the
// test (through ADD_FAILURE) if the file system refuses. Test thread only.
#pragma once

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace picresize::testing {

class TempTree {
 public:
  TempTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "picresize-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    root_ = pattern;
  }
  ~TempTree() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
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
  void ParentOf(const std::string& rel) const {
    const auto slash = rel.rfind('/');
    if (slash != std::string::npos) Dir(rel.substr(0, slash));
  }

  std::string root_;
};

}  // namespace picresize::testing
