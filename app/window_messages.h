// The window's texts for the refusals of the settings check, the destination check and
// discovery, exactly as the user sees them, worded from the one table of failure words
// (platform/failure_words.h).
//
// The settings messages end with the full-width exclamation mark U+FF01; the folder
// message's colon is the full-width U+FF1A. Constants only; any thread.
#pragma once

#include <QString>
#include <cstddef>
#include <optional>

#include "job/process_state.h"
#include "job/settings_check.h"
#include "platform/failure.h"

namespace picresize::app {

// The Chinese text of a kind of the table, up to its "{}" where it takes a detail.
inline QString TableText(FailureKind kind) {
  const std::string_view text = WordsOf(kind).chinese;
  const std::string_view head = text.substr(0, text.find("{}"));
  return QString::fromUtf8(head.data(), static_cast<qsizetype>(head.size()));
}

inline const QString kMsgTitle = QStringLiteral("提示");

inline const QString kMsgSelectSourceFolder = TableText(FailureKind::kSelectSourceFolder);
inline const QString kMsgSelectDestFolder = TableText(FailureKind::kSelectDestFolder);
inline const QString kMsgEnterWidth = TableText(FailureKind::kEnterWidth);
inline const QString kMsgEnterHeight = TableText(FailureKind::kEnterHeight);
// Both sides fine, their product above the cap on one picture's pixels; shown as the four.
inline const QString kMsgTooManyPixels = TableText(FailureKind::kTooManyPixels);

// Shown with style 0 and no title when the settings pass but the list is empty.
inline const QString kMsgNoPictures = TableText(FailureKind::kNoPictures);

// Shown with style 64 and kMsgTitle, followed by the folder's path, when the source folder
// cannot be opened or listed.
inline const QString kMsgCannotOpenFolder = TableText(FailureKind::kCannotOpenFolder);

inline QString CannotOpenFolderMessage(const QString& path) { return kMsgCannotOpenFolder + path; }

// A refusal's message box: its words in Chinese, under the prompt title or the application's.
inline QString WindowPrompt(const job::SettingsRefusal& refusal) {
  return QString::fromStdString(refusal.reason.Text(Language::kChinese));
}
inline std::optional<QString> WindowTitle(const job::SettingsRefusal& refusal) {
  return refusal.titled ? std::optional<QString>(kMsgTitle) : std::nullopt;
}

// Shown with style 64 and kMsgTitle once a discovery has set the list, when sub folders could
// not be read: the first one's path after kMsgCannotReadFolder, and when there were more, a
// second line with their number. Its full-width colon and full stop (U+3002) follow the
// window's other messages.
inline const QString kMsgCannotReadFolder = TableText(FailureKind::kCannotReadFolder);
inline const QString kMsgMoreCannotBeRead = QStringLiteral("另有 %1 个文件夹无法读取。");

inline QString CannotReadFoldersMessage(const QString& first, std::size_t more) {
  QString message = kMsgCannotReadFolder + first;
  if (more > 0) message += QLatin1Char('\n') + kMsgMoreCannotBeRead.arg(more);
  return message;
}

// The summary once a batch's last entry is committed: "图片处理结束！", CR LF, CR LF,
// "本次共处理 N 张图片，错误图片：E".
inline QString BatchSummaryPrompt(const job::ProcessState& state) {
  return QStringLiteral("图片处理结束！\r\n\r\n本次共处理 ") + QString::number(state.intProcessedCount) +
         QStringLiteral(" 张图片，错误图片：") + QString::number(state.intErrorCount);
}

}  // namespace picresize::app
