#include "imaging/failures.h"

#include <cerrno>
#include <string_view>

#include "platform/errno_failure.h"

namespace picresize::imaging {

namespace fn = failure_number;

Failure BadPicture(const std::string& why) {
  return {fn::kBadFileFormat, "无效的文件格式：" + why};
}

Failure NotAFile(const std::string& kind) { return BadPicture("不是普通文件（" + kind + "）"); }

Failure DanglingLink(const std::string& path) {
  Failure failure{fn::kFileNotFound, "链接的目标不存在：" + path};
  failure.systemError = ENOENT;
  return failure;
}

Failure TooLarge(const std::string& why) {
  return {fn::kOutOfMemory, "图片太大：" + why};
}

bool RanOutOfMemory(const Failure& failure) {
  constexpr std::string_view kWords = "内存不足";
  const std::string_view text = failure.description;
  return failure.number == fn::kOutOfMemory && text.size() >= kWords.size() &&
         text.substr(text.size() - kWords.size()) == kWords;
}

Failure FromErrno(int error, bool writing, const std::string& what) {
  return ErrnoFailure(error, writing ? ErrnoSubject::kFileToWrite : ErrnoSubject::kFileToRead, what);
}

Failure ReadOnlyOutput(const std::string& path) {
  return {fn::kPathFileAccessError, "输出文件是只读的：" + path};
}

Failure SubscriptOutOfRange() { return {fn::kSubscriptOutOfRange, "下标越界"}; }

Failure Interrupted(const std::string& what) { return {fn::kUserInterrupt, "已中断：" + what}; }

Failure EncoderFailure(const std::string& why) {
  return {fn::kInvalidArgument, "无法保存图片：" + why};
}

}  // namespace picresize::imaging
