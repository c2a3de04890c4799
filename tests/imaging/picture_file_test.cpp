// PictureFile::Open: an entry named as a picture that is no regular file fails by its type,
// told from stat alone; nothing but a regular file is ever opened.
#include "imaging/decode/picture_file.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "imaging/picture_io.h"
#include "platform/failure.h"
#include "tests/imaging/test_pictures.h"

namespace picresize::testing {
namespace {

namespace fn = failure_number;

void MakeSocket(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
  ::close(fd);
}

// Whether anything in `folder` was opened while `run` ran, as inotify saw it.
bool OpenedIn(const std::string& folder, const std::function<void()>& run) {
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  EXPECT_GE(watch, 0) << std::strerror(errno);
  EXPECT_GE(::inotify_add_watch(watch, folder.c_str(), IN_OPEN), 0) << std::strerror(errno);
  run();
  alignas(inotify_event) char events[4096];
  const ssize_t got = ::read(watch, events, sizeof events);
  ::close(watch);
  return got > 0;
}

TEST(PictureFile, AnEntryThatIsNoFileFailsByItsTypeUnopened) {
  TempDir dir;
  const std::string bad = "无效的文件格式：";
  const struct {
    const char* name;
    std::function<void(const std::string&)> make;
    int number;
    std::string description;  // "" stands for the dangling link's, which names the path
  } rows[] = {
      {"fifo.jpg", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, fn::kBadFileFormat,
       bad + "不是普通文件（命名管道）"},
      {"sock.jpg", MakeSocket, fn::kBadFileFormat, bad + "不是普通文件（套接字）"},
      {"dev.jpg", [](const std::string& p) { ASSERT_EQ(::symlink("/dev/null", p.c_str()), 0); },
       fn::kBadFileFormat, bad + "不是普通文件（字符设备）"},
      {"folder.jpg", [](const std::string& p) { ASSERT_EQ(::mkdir(p.c_str(), 0755), 0); }, fn::kBadFileFormat,
       bad + "是一个文件夹"},
      {"photo.jpg", [](const std::string& p) { ASSERT_EQ(::symlink("gone.jpg", p.c_str()), 0); },
       fn::kFileNotFound, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = dir.file(row.name);
    row.make(path);
    const std::string description = row.description.empty() ? "链接的目标不存在：" + path : row.description;
    const bool opened = OpenedIn(dir.path(), [&] {
      const Result<imaging::PictureFile> file = imaging::PictureFile::Open(path);
      ASSERT_FALSE(file.ok());
      EXPECT_EQ(file.failure().number, row.number);
      EXPECT_EQ(file.failure().Text(picresize::Language::kChinese), description);
    });
    EXPECT_FALSE(opened);
    // The whole load says the same.
    const Result<imaging::Picture> loaded = imaging::LoadStretched(path, 10, 10);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.failure().Text(picresize::Language::kChinese), description);
  }
  // The watch does see an open: a regular file is opened.
  WriteAll(dir.file("real.jpg"), MakeJpeg(PhotoLike(16, 12)));
  EXPECT_TRUE(OpenedIn(dir.path(), [&] { EXPECT_TRUE(imaging::PictureFile::Open(dir.file("real.jpg")).ok()); }));
}

}  // namespace
}  // namespace picresize::testing
