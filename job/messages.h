// The texts that the settings check and discovery show, exactly as the user sees them.
//
// The settings messages end with the full-width exclamation mark U+FF01; the folder
// message's colon is the full-width U+FF1A. Constants only; any thread.
#pragma once

#include <QString>
#include <cstddef>

namespace picresize::job {

inline const QString kMsgTitle = QStringLiteral("提示");

inline const QString kMsgSelectSourceFolder = QStringLiteral("请选择图片文件夹！");
inline const QString kMsgSelectDestFolder = QStringLiteral("请选择保存文件夹！");
inline const QString kMsgEnterWidth = QStringLiteral("请输入处理后图片宽度！");
inline const QString kMsgEnterHeight = QStringLiteral("请输入处理后图片高度！");
// Both sides fine, their product above the cap on one picture's pixels; shown as the four.
inline const QString kMsgTooManyPixels = QStringLiteral("处理后图片不能超过 100,000,000 像素！");

// Shown with style 0 and no title when the settings pass but the list is empty.
inline const QString kMsgNoPictures = QStringLiteral("文件夹中没有找到 .jpg 图片文件");

// Shown with style 64 and kMsgTitle, followed by the folder's path, when the source folder
// cannot be opened or listed.
inline const QString kMsgCannotOpenFolder = QStringLiteral("无法打开文件夹：");

inline QString CannotOpenFolderMessage(const QString& path) { return kMsgCannotOpenFolder + path; }

// Shown with style 64 and kMsgTitle once a discovery has set the list, when sub folders could
// not be read: the first one's path after kMsgCannotReadFolder, and when there were more, a
// second line with their number. Its full-width colon and full stop (U+3002) follow the
// window's other messages.
inline const QString kMsgCannotReadFolder = QStringLiteral("无法读取文件夹：");
inline const QString kMsgMoreCannotBeRead = QStringLiteral("另有 %1 个文件夹无法读取。");

inline QString CannotReadFoldersMessage(const QString& first, std::size_t more) {
  QString message = kMsgCannotReadFolder + first;
  if (more > 0) message += QLatin1Char('\n') + kMsgMoreCannotBeRead.arg(more);
  return message;
}

}  // namespace picresize::job
