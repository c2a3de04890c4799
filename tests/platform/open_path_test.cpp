// OpenPath: a path of any length opens the file that it names.
#include "platform/open_path.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "tests/platform/temp_tree.h"

namespace picresize {
namespace {

using testing::TempTree;

ino_t InodeOf(const UniqueFd& fd) {
  struct stat st {};
  return fd.valid() && ::fstat(fd.get(), &st) == 0 ? st.st_ino : 0;
}

TEST(OpenPath, OpensTheSameFileHoweverLongAndHoweverWritten) {
  TempTree t;
  const std::string deep = t.DeepChain("a", 2 * PATH_MAX + 100);
  TempTree::FileInChain(deep, "x.jpg");
  // The inode reached one short hop at a time, to compare with.
  const std::string above = deep.substr(0, deep.rfind('/'));
  const UniqueFd parent = OpenPath(above, O_PATH | O_DIRECTORY);
  ASSERT_TRUE(parent.valid()) << std::strerror(errno);
  const UniqueFd hop(::openat(parent.get(), std::string(200, 'd').c_str(), O_PATH | O_DIRECTORY));
  const ino_t expected = InodeOf(hop);
  ASSERT_NE(expected, 0u);

  std::string doubled = deep;
  for (std::size_t at = doubled.find('/', 3000); at != std::string::npos; at = doubled.find('/', at + 3)) {
    doubled.insert(at, "/");
  }
  for (const std::string& path : {deep, deep + "/", doubled, deep + "/x.jpg/.."}) {
    if (path.find("x.jpg/..") != std::string::npos) {
      // A file is no folder to step out of.
      EXPECT_FALSE(OpenPath(path, O_PATH).valid());
      EXPECT_EQ(errno, ENOTDIR);
      continue;
    }
    EXPECT_EQ(InodeOf(OpenPath(path, O_PATH | O_DIRECTORY)), expected) << path.size();
  }
  EXPECT_TRUE(OpenPath(deep + "/x.jpg", O_RDONLY).valid());
  EXPECT_FALSE(OpenPath(deep + "/missing.jpg", O_RDONLY).valid());
  EXPECT_EQ(errno, ENOENT);
}

TEST(OpenPath, AShortPathIsOnePlainOpen) {
  TempTree t;
  t.File("x.jpg");
  EXPECT_TRUE(OpenPath(t.Path("x.jpg"), O_RDONLY).valid());
  EXPECT_FALSE(OpenPath("", O_RDONLY).valid());
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
}  // namespace picresize
