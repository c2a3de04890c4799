// picresize: the window FrmProcess over the real services, until it is closed.
#include <QApplication>
#include <QDebug>
#include <QIcon>
#include <QLocale>
#include <QTranslator>
#include <csignal>
#include <optional>

#include "app/display_guard.h"
#include "app/window_texts.h"
#include "app/frm_process.h"
#include "app/private_toolkit_settings.h"
#include "app/toolkit_translation.h"
#include "platform/picture_heap.h"
#include "platform/posix_folder_service.h"
#include "platform/qt/qt_folder_chooser.h"
#include "platform/qt/qt_message_box.h"
#include "platform/qt/qt_pixel_metrics.h"
#include "platform/stop_signals.h"

int main(int argc, char* argv[]) {
  // A termination and a hang-up (the desktop session ending) close the window as its close
  // button does. Before QApplication starts any thread, so that all of them block both.
  picresize::StopSignals stopSignals;
  const picresize::Status blocked = stopSignals.Block({SIGTERM, SIGHUP});
  // A save over RLIMIT_FSIZE then fails that picture alone, with EFBIG.
  std::signal(SIGXFSZ, SIG_IGN);
  // Nowhere to show the window: one line and status 1, not Qt's abort.
  if (!picresize::app::MayShowWindow(picresize::app::CurrentDisplayEnvironment())) {
    picresize::app::EndWithoutDisplay();
  }
  std::optional<picresize::app::DisplayGuard> guard(std::in_place);
  QApplication application(argc, argv);
  guard.reset();
  if (!blocked) {
    // The window still works; the two signals then end it as they would any program.
    qWarning().noquote() << QString::fromStdString(blocked.failure().Text(picresize::Language::kChinese));
  }
  picresize::ReusePictureHeap();
  // Before any dialog, and outliving them all: what Qt's dialogs remember stays in this run.
  auto toolkitSettings = picresize::app::PrivateToolkitSettings::Create();
  if (!toolkitSettings) {
    // The window still works; only the folder chooser may then write its history.
    qWarning().noquote() << QString::fromStdString(toolkitSettings.failure().Text(picresize::Language::kChinese));
  }
  QApplication::setApplicationName(QStringLiteral("picresize"));
  QApplication::setDesktopFileName(QStringLiteral("picresize"));
  // The display name stays unset: Qt would append it to the window's caption.
  QTranslator toolkitTexts;
  if (picresize::app::LoadToolkitTranslation(toolkitTexts, QLocale::system())) {
    QApplication::installTranslator(&toolkitTexts);
  }
  QIcon icon;
  icon.addFile(QStringLiteral(":/icons/picresize-16.png"), QSize(16, 16));
  icon.addFile(QStringLiteral(":/icons/picresize-32.png"), QSize(32, 32));
  QApplication::setWindowIcon(icon);

  picresize::QtMessageBox messageBox(picresize::app::kApplicationTitle);
  picresize::QtFolderChooser folderChooser;
  picresize::PosixFolderService folderService;
  picresize::QtPixelMetrics pixelMetrics;
  picresize::app::FrmProcess window({messageBox, folderChooser, folderService, pixelMetrics});
  messageBox.SetOwner(&window);
  folderChooser.SetOwner(&window);
  pixelMetrics.SetWindow(&window);
  window.setWindowIcon(icon);
  window.show();
  if (blocked) {
    // Every window, so that a modal box open at the time ends too and the close goes on.
    stopSignals.Watch([](int) { QApplication::closeAllWindows(); });
  }
  return QApplication::exec();
}
