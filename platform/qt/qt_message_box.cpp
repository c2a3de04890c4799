#include "platform/qt/qt_message_box.h"

#include <QMessageBox>

namespace picresize {

void QtMessageBox::Show(const QString& prompt, int style, const std::optional<QString>& title) {
  // Only the two styles in use have an icon of their own; any other shows none.
  const QMessageBox::Icon icon =
      style == kStyleInformation ? QMessageBox::Information : QMessageBox::NoIcon;
  QMessageBox box(icon, title.value_or(applicationTitle_), prompt, QMessageBox::Ok, owner_);
  box.setTextFormat(Qt::PlainText);  // a folder's path may hold "<": never markup
  box.setWindowModality(owner_ ? Qt::WindowModal : Qt::ApplicationModal);
  box.exec();  // the answer is never read: OK is the only button
}

}  // namespace picresize
