// The window's own texts, exactly as the user sees them.
//
// Label captions end in the full-width colon U+FF1A. The help lines use U+3001 after each
// digit, the full-width parentheses U+FF08/U+FF09 and comma U+FF0C, and the quotation
// marks U+201C/U+201D. The chooser's title ends in one blank. Constants only; any thread.
#pragma once

#include <QString>
#include <QStringList>

namespace picresize::app {

inline const QString kCaption = QStringLiteral("图片处理 - Zerovane");
// What a message box without a title of its own shows.
inline const QString kApplicationTitle = QStringLiteral("图片处理");

inline const QString kLabel1Caption = QStringLiteral("图片文件夹：");
inline const QString kLabel2Caption = QStringLiteral("保存文件夹：");
inline const QString kLabel3Caption = QStringLiteral("宽度：");
inline const QString kLabel4Caption = QStringLiteral("高度：");
inline const QString kFrame1Caption = QStringLiteral("图片列表");
inline const QString kSubFolderCaption = QStringLiteral("包含子文件夹");
inline const QString kProcessCaption = QStringLiteral("处理图片");
inline const QString kBrowseCaption = QStringLiteral("...");
inline const QString kDefaultWidth = QStringLiteral("300");
inline const QString kDefaultHeight = QStringLiteral("400");

inline const QString kBrowseToolTip = QStringLiteral("选择文件夹");
// What a screen reader announces for the two "..." buttons.
inline const QString kSourceBrowseName = QStringLiteral("选择图片文件夹");
inline const QString kDestBrowseName = QStringLiteral("选择保存文件夹");

inline const QString kChooserTitle = QStringLiteral("请选择文件夹 ");

// Shown (style 64, title "提示") with the system's reason when a batch cannot start.
inline const QString kMsgBatchCannotStart = QStringLiteral("无法开始处理图片：");

inline const QStringList kHelpLines = {
    QStringLiteral(".::使用帮助::."),
    QStringLiteral("1、先选择要处理的图片所在的文件夹（目前只能处理 .jpg 格式的图片文件）"),
    QStringLiteral("2、如果要处理子文件夹中的图片，请勾选“包含子文件夹”"),
    QStringLiteral("3、再选择处理完成后的图片保存的文件夹"),
    QStringLiteral("4、设置图片处理后的宽度和高度"),
    QStringLiteral("5、点击“处理图片”按钮开始处理图片"),
};

}  // namespace picresize::app
