// FrmProcess: the handlers of the controls and the window operations they use.
#include <utility>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <variant>

#include "app/check_value.h"
#include "app/frm_process.h"
#include "app/window_messages.h"
#include "app/window_texts.h"
#include "job/discovery.h"
#include "app/status_text.h"

namespace picresize::app {

QString FrmProcess::GetBrowseFolder(const QString& msg) {
  return services_.folderChooser.ChooseFolder(msg);
}

void FrmProcess::cmdSetSourceFolder_Click() {
  const QString folder = GetBrowseFolder(kChooserTitle);
  controls_.txbSource->setText(folder);  // a cancel empties the box
  if (!folder.isEmpty()) DetectPictureFiles(folder);
}

void FrmProcess::cmdSetDestFolder_Click() {
  controls_.txbDest->setText(GetBrowseFolder(kChooserTitle));
}

void FrmProcess::chkSelectSubFolder_Click() {
  // Only a tick counts: unticking, or a greyed box, leaves the list as it is.
  const bool ticked =
      FromQtCheckState(controls_.chkSelectSubFolder->checkState()) == CheckValue::Ticked;
  const QString source = controls_.txbSource->text();
  if (ticked && !source.isEmpty()) DetectPictureFiles(source);
}

void FrmProcess::DetectPictureFiles(const QString& fld) {
  const bool includeSubFolders =
      FromQtCheckState(controls_.chkSelectSubFolder->checkState()) == CheckValue::Ticked;
  Result<job::DiscoveredPictures> found = job::DetectPictureFiles(
      services_.folderService, QFile::encodeName(fld).toStdString(), includeSubFolders);
  if (!found) {
    services_.messageBox.Show(CannotOpenFolderMessage(fld), kStyleInformation,
                              kMsgTitle);
    // The list and the start button stay those of the folder the list came from, so the
    // source box names that folder again: a batch started now processes what it shows.
    controls_.txbSource->setText(pictureList_.list().folder());
    return;
  }
  pictureList_.SetPaths(std::move(found.value().pictures), fld);
  constexpr auto kMaxCount = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  state_.intPictureCount =
      static_cast<std::int32_t>(std::min(pictureList_.list().size(), kMaxCount));
  ShowStatusMsg();
  controls_.cmdProcess->setEnabled(true);
  // Told once the window shows what was found, so the box stands beside the list it speaks of.
  const std::vector<job::UnreadableFolder>& unreadable = found.value().unreadableFolders;
  if (!unreadable.empty()) {
    services_.messageBox.Show(
        CannotReadFoldersMessage(QFile::decodeName(QByteArray::fromStdString(unreadable.front().path)),
                                      unreadable.size() - 1),
        kStyleInformation, kMsgTitle);
  }
}

void FrmProcess::ShowStatusMsg() { controls_.lblStatusMsg->setText(StatusText(state_)); }

void FrmProcess::Timer1_Timer() { ShowStatusMsg(); }

void FrmProcess::cmdProcess_Click() {
  const FrmProcessControls& c = controls_;
  const job::SettingsTexts texts{c.txbSource->text(), c.txbDest->text(), c.txbWidth->text(),
                                 c.txbHeight->text()};
  // The window saves every picture as a JPEG.
  const job::SettingsCheck check =
      job::CheckSettings(texts, static_cast<std::int64_t>(pictureList_.list().size()), ".jpg");
  if (const auto* refusal = std::get_if<job::SettingsRefusal>(&check)) {
    services_.messageBox.Show(WindowPrompt(*refusal), refusal->style, WindowTitle(*refusal));
    return;
  }
  StartBatch(std::get<job::BatchSettings>(check));
}

}  // namespace picresize::app
