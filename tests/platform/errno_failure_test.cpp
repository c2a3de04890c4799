// The one errno mapping: each cause its own number and words, whoever met it.
#include "platform/errno_failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace picresize {
namespace {

namespace fn = failure_number;
using S = ErrnoSubject;

TEST(ErrnoFailure, EachCauseHasItsNumberItsWordsAndItsCode) {
  const struct {
    int error;
    ErrnoSubject subject;
    int number;
    std::string words;  // the description is these words and the path
    std::string code;   // the short code, whatever the words
  } cases[] = {
      {ENOENT, S::kFileToRead, fn::kFileNotFound, "文件未找到：", "not-found"},
      {ENOTDIR, S::kFileToRead, fn::kFileNotFound, "文件未找到：", "not-found"},
      {ENOENT, S::kFileToWrite, fn::kPathNotFound, "路径未找到：", "not-found"},
      {ENOENT, S::kFolder, fn::kPathNotFound, "路径未找到：", "not-found"},
      {ENOTDIR, S::kFolder, fn::kPathNotFound, "路径未找到：", "not-found"},
      {ELOOP, S::kFolder, fn::kPathNotFound, "链接层数太多：", "link-loop"},
      {ENAMETOOLONG, S::kFileToRead, fn::kBadFileName, "文件名太长：", "name-too-long"},
      {ENAMETOOLONG, S::kFolder, fn::kBadFileName, "文件名太长：", "name-too-long"},
      {EACCES, S::kFolder, fn::kPermissionDenied, "没有权限：", "permission"},
      {EPERM, S::kFileToWrite, fn::kPermissionDenied, "没有权限：", "permission"},
      {EROFS, S::kFileToWrite, fn::kPermissionDenied, "文件系统是只读的：", "read-only"},
      {ETXTBSY, S::kFileToWrite, fn::kPermissionDenied, "文件正被使用：", "busy"},
      {EISDIR, S::kFileToWrite, fn::kPathFileAccessError, "是一个文件夹：", "not-a-file"},
      {EEXIST, S::kFileToWrite, fn::kFileAlreadyExists, "文件已存在：", "exists"},
      {ENOSPC, S::kFileToWrite, fn::kDiskFull, "磁盘已满：", "disk-full"},
      {EDQUOT, S::kFileToWrite, fn::kDiskFull, "磁盘已满：", "disk-full"},
      {EFBIG, S::kFileToWrite, fn::kDiskFull, "文件太大：", "too-large"},
      {ENOMEM, S::kFolder, fn::kOutOfMemory, "内存不足：", "out-of-memory"},
      {EMFILE, S::kFileToRead, fn::kTooManyFiles, "打开的文件太多：", "too-many-files"},
      {ENFILE, S::kFolder, fn::kTooManyFiles, "打开的文件太多：", "too-many-files"},
      {ENXIO, S::kFileToRead, fn::kDeviceUnavailable, "设备不可用：", "unavailable"},
      {EIO, S::kFileToRead, fn::kDeviceIoError, "设备 I/O 错误：", "io-error"},
  };
  for (const auto& c : cases) {
    const Failure f = ErrnoFailure(c.error, c.subject, "/d/x.jpg");
    EXPECT_EQ(f.number, c.number) << c.error;
    EXPECT_EQ(f.Text(picresize::Language::kChinese), c.words + "/d/x.jpg") << c.error;
    EXPECT_EQ(f.systemError, c.error);
    EXPECT_EQ(ErrnoCode(f.systemError), c.code) << c.error;
    EXPECT_EQ(f.code(), c.code) << c.error;
  }
}

// A cause without words of its own still says which one it was, by its symbolic name, which
// is the same in every language (the system's own text is English).
TEST(ErrnoFailure, AnyOtherCauseIsAnIoErrorThatKeepsTheErrnoName) {
  const Failure f = ErrnoFailure(ESTALE, S::kFileToWrite, "/d/x.jpg");
  EXPECT_EQ(f.number, fn::kDeviceIoError);
  EXPECT_EQ(f.code(), "io-error");
  EXPECT_EQ(ErrnoCode(ESTALE), "io-error");
  EXPECT_EQ(f.Text(picresize::Language::kChinese), "设备 I/O 错误：/d/x.jpg (ESTALE)");
  EXPECT_EQ(f.Text(Language::kEnglish), "device I/O error: /d/x.jpg (ESTALE)");
}

}  // namespace
}  // namespace picresize
