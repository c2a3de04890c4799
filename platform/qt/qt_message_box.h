// QtMessageBox: the message box as a modal QMessageBox with one OK button.
//
// Style 64 shows the information icon, 0 no icon. Without a title the box shows the
// application's title, set on the box itself: Qt's application display name would also be
// appended to the main window's caption. The box is modal to its owner and runs its own
// event loop, so timer ticks and repaints go on while it is open. GUI thread only.
#pragma once

#include <QPointer>
#include <QWidget>
#include <utility>

#include "platform/message_box.h"

namespace picresize {

class QtMessageBox : public MessageBox {
 public:
  // `applicationTitle`: what a box without a title of its own shows.
  explicit QtMessageBox(QString applicationTitle) : applicationTitle_(std::move(applicationTitle)) {}

  // The box is centred over, and modal to, `owner` once it is set; before that it is
  // application modal.
  void SetOwner(QWidget* owner) { owner_ = owner; }
  void Show(const QString& prompt, int style, const std::optional<QString>& title) override;

 private:
  QString applicationTitle_;
  QPointer<QWidget> owner_;
};

}  // namespace picresize
