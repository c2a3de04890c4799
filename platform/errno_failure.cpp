#include "platform/errno_failure.h"

#include <cerrno>
#include <cstring>

namespace picresize {

namespace fn = failure_number;

namespace {

Failure Described(int error, ErrnoSubject subject, const std::string& path) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      if (subject == ErrnoSubject::kFileToRead) return {fn::kFileNotFound, "文件未找到：" + path};
      return {fn::kPathNotFound, "路径未找到：" + path};
    case ELOOP:
      return {fn::kPathNotFound, "链接层数太多：" + path};
    case ENAMETOOLONG:
      return {fn::kBadFileName, "文件名太长：" + path};
    case EACCES:
    case EPERM:
      return {fn::kPermissionDenied, "没有权限：" + path};
    case EROFS:
      return {fn::kPermissionDenied, "文件系统是只读的：" + path};
    case EBUSY:
    case ETXTBSY:
      return {fn::kPermissionDenied, "文件正被使用：" + path};
    case EISDIR:
      return {fn::kPathFileAccessError, "是一个文件夹：" + path};
    case EEXIST:
      return {fn::kFileAlreadyExists, "文件已存在：" + path};
    case ENOSPC:
    case EDQUOT:
      return {fn::kDiskFull, "磁盘已满：" + path};
    case EFBIG:
      return {fn::kDiskFull, "文件太大：" + path};
    case ENOMEM:
      return {fn::kOutOfMemory, "内存不足：" + path};
    case EMFILE:
    case ENFILE:
      return {fn::kTooManyFiles, "打开的文件太多：" + path};
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return {fn::kDeviceUnavailable, "设备不可用：" + path};
    case EIO:
      return {fn::kDeviceIoError, "设备 I/O 错误：" + path};
    default: {
      // A cause without words of its own keeps the system's, so it can still be told apart.
      const char* what = ::strerrordesc_np(error);
      return {fn::kDeviceIoError, "设备 I/O 错误：" + path + "（" +
                                      (what ? what : "errno " + std::to_string(error)) + "）"};
    }
  }
}

}  // namespace

Failure ErrnoFailure(int error, ErrnoSubject subject, const std::string& path) {
  Failure failure = Described(error, subject, path);
  failure.systemError = error;
  return failure;
}

std::string_view ErrnoCode(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return "permission";
    case ENOENT:
    case ENOTDIR:
      return "not-found";
    case ENAMETOOLONG:
      return "name-too-long";
    case ELOOP:
      return "link-loop";
    case EROFS:
      return "read-only";
    case EBUSY:
    case ETXTBSY:
      return "busy";
    case EISDIR:
      return "not-a-file";
    case EEXIST:
      return "exists";
    case ENOSPC:
    case EDQUOT:
      return "disk-full";
    case EFBIG:
      return "too-large";
    case ENOMEM:
      return "out-of-memory";
    case EMFILE:
    case ENFILE:
      return "too-many-files";
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return "unavailable";
    default:
      return "io-error";
  }
}

}  // namespace picresize
