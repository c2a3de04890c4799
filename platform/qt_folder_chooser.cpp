/*
 * Runs a modal Qt directory dialog that starts at "/" and returns the first folder chosen, or a
 * null string on cancel.
 */
#include "platform/qt_folder_chooser.h"

#include <QFileDialog>

namespace picresize {

QString QtFolderChooser::ChooseFolder(const QString& title) {
  QFileDialog dialog(owner_, title, QStringLiteral("/"));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setWindowModality(owner_ ? Qt::WindowModal : Qt::ApplicationModal);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  // Calling front() on an empty list would be undefined.
  return chosen.isEmpty() ? QString() : chosen.front();
}

}  // namespace picresize
