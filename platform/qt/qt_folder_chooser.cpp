#include "platform/qt/qt_folder_chooser.h"

#include <QFileDialog>
#include <QSettings>

namespace picresize {

QString QtFolderChooser::ChooseFolder(const QString& title) {
  QStringList chosen;
  {
    QFileDialog dialog(owner_, title, QStringLiteral("/"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setWindowModality(owner_ ? Qt::WindowModal : Qt::ApplicationModal);
    if (dialog.exec() == QDialog::Accepted) chosen = dialog.selectedFiles();
  }
  // The dialog has just saved its history, its last folder and its sidebar, and the next
  // one would read them back (its Back button would lead to this choice): forget them.
  QSettings(QSettings::UserScope, QStringLiteral("QtProject")).remove(QStringLiteral("FileDialog"));
  return chosen.isEmpty() ? QString() : chosen.front();
}

}  // namespace picresize
