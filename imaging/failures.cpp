#include "imaging/failures.h"

#include <cerrno>

namespace picresize::imaging {

namespace fn = failure_number;

Failure BadPicture(const std::string& why) {
  return {fn::kBadFileFormat, "无效的文件格式：" + why};
}

Failure TooLarge(const std::string& why) {
  return {fn::kOutOfMemory, "图片太大：" + why};
}

Failure FromErrno(int error, bool writing, const std::string& what) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      if (writing) return {fn::kPathNotFound, "路径未找到：" + what};
      return {fn::kFileNotFound, "文件未找到：" + what};
    case EACCES:
    case EPERM:
    case EROFS:
      return {fn::kPermissionDenied, "没有权限：" + what};
    case ENOSPC:
    case EDQUOT:
      return {fn::kDiskFull, "磁盘已满：" + what};
    case ENOMEM:
      return {fn::kOutOfMemory, "内存不足：" + what};
    case ENAMETOOLONG:
      return {fn::kBadFileName, "文件名太长：" + what};
    default:
      return {fn::kDeviceIoError, "设备 I/O 错误：" + what};
  }
}

Failure SubscriptOutOfRange() { return {fn::kSubscriptOutOfRange, "下标越界"}; }

Failure Interrupted(const std::string& what) { return {fn::kUserInterrupt, "已中断：" + what}; }

Failure EncoderFailure(const std::string& why) {
  return {fn::kInvalidArgument, "无法保存图片：" + why};
}

}  // namespace picresize::imaging
