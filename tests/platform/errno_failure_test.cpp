// The one errno mapping: each cause its own number and words, whoever met it.
#include "platform/errno_failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace picresize {
namespace {

namespace fn = failure_number;
using S = ErrnoSubject;

TEST(ErrnoFailure, EachCauseHasItsNumberAndItsWords) {
  const struct {
    int error;
    ErrnoSubject subject;
    int number;
    std::string words;  // the description is these words and the path
  } cases[] = {
      {ENOENT, S::kFileToRead, fn::kFileNotFound, "文件未找到："},
      {ENOTDIR, S::kFileToRead, fn::kFileNotFound, "文件未找到："},
      {ENOENT, S::kFileToWrite, fn::kPathNotFound, "路径未找到："},
      {ENOENT, S::kFolder, fn::kPathNotFound, "路径未找到："},
      {ENOTDIR, S::kFolder, fn::kPathNotFound, "路径未找到："},
      {ELOOP, S::kFolder, fn::kPathNotFound, "链接层数太多："},
      {ENAMETOOLONG, S::kFileToRead, fn::kBadFileName, "文件名太长："},
      {ENAMETOOLONG, S::kFolder, fn::kBadFileName, "文件名太长："},
      {EACCES, S::kFolder, fn::kPermissionDenied, "没有权限："},
      {EPERM, S::kFileToWrite, fn::kPermissionDenied, "没有权限："},
      {EROFS, S::kFileToWrite, fn::kPermissionDenied, "文件系统是只读的："},
      {ETXTBSY, S::kFileToWrite, fn::kPermissionDenied, "文件正被使用："},
      {EISDIR, S::kFileToWrite, fn::kPathFileAccessError, "是一个文件夹："},
      {EEXIST, S::kFileToWrite, fn::kFileAlreadyExists, "文件已存在："},
      {ENOSPC, S::kFileToWrite, fn::kDiskFull, "磁盘已满："},
      {EDQUOT, S::kFileToWrite, fn::kDiskFull, "磁盘已满："},
      {EFBIG, S::kFileToWrite, fn::kDiskFull, "文件太大："},
      {ENOMEM, S::kFolder, fn::kOutOfMemory, "内存不足："},
      {EMFILE, S::kFileToRead, fn::kTooManyFiles, "打开的文件太多："},
      {ENFILE, S::kFolder, fn::kTooManyFiles, "打开的文件太多："},
      {ENXIO, S::kFileToRead, fn::kDeviceUnavailable, "设备不可用："},
      {EIO, S::kFileToRead, fn::kDeviceIoError, "设备 I/O 错误："},
  };
  for (const auto& c : cases) {
    const Failure f = ErrnoFailure(c.error, c.subject, "/d/x.jpg");
    EXPECT_EQ(f.number, c.number) << c.error;
    EXPECT_EQ(f.description, c.words + "/d/x.jpg") << c.error;
  }
}

// A cause without words of its own still says which one it was.
TEST(ErrnoFailure, AnyOtherCauseIsAnIoErrorThatKeepsTheSystemsWords) {
  const Failure f = ErrnoFailure(ESTALE, S::kFileToWrite, "/d/x.jpg");
  EXPECT_EQ(f.number, fn::kDeviceIoError);
  EXPECT_EQ(f.description, std::string("设备 I/O 错误：/d/x.jpg（") + ::strerrordesc_np(ESTALE) + "）");
}

}  // namespace
}  // namespace picresize
