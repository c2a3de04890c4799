// window_driver: one batch through the real window, offscreen, for run.sh. Discovers SRC
// with its sub folders (printing the time and the resident bytes a row of the list takes),
// sets DEST, presses "处理图片" and waits for the summary; prints the time from the press to
// the summary, the longest gap of the event loop meanwhile (a 5 ms timer's lateness: what
// a user would feel as a stall) and the summary itself.
//   window_driver SRC DEST W H JOBS
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <unistd.h>

#include <cstdio>
#include <optional>

#include "app/frm_process.h"
#include "platform/picture_heap.h"
#include "platform/posix_folder_service.h"
#include "platform/qt/qt_pixel_metrics.h"

namespace {

using namespace picresize;

// Resident memory now, from /proc/self/statm.
double ResidentBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  long pages = 0, resident = 0;
  const int got = std::fscanf(f, "%ld %ld", &pages, &resident);
  std::fclose(f);
  return got == 2 ? static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) : 0;
}

// Records the summary and ends the event loop instead of waiting for a click.
class SummaryBox : public MessageBox {
 public:
  void Show(const QString& prompt, int, const std::optional<QString>&) override {
    last = prompt;
    ++shown;
    QCoreApplication::quit();
  }
  QString last;
  int shown = 0;
};

// The batch never opens the chooser.
class NoChooser : public FolderChooser {
 public:
  QString ChooseFolder(const QString&) override { return {}; }
};

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: window_driver SRC DEST W H JOBS\n");
    return 2;
  }
  QApplication application(argc, argv);
  ReusePictureHeap();
  SummaryBox box;
  NoChooser chooser;
  PosixFolderService folders;
  QtPixelMetrics metrics;
  app::FrmProcess window({box, chooser, folders, metrics});
  metrics.SetWindow(&window);
  window.show();
  window.SetWorkers(static_cast<unsigned>(std::atoi(argv[5])));

  // Sub folders included; ticked before a folder is set, so no discovery runs yet.
  window.controls().chkSelectSubFolder->setChecked(true);
  QCoreApplication::processEvents();
  const double residentBefore = ResidentBytes();
  QElapsedTimer discovery;
  discovery.start();
  window.DetectPictureFiles(QString::fromLocal8Bit(argv[1]));
  QCoreApplication::processEvents();  // the list laid out and painted
  const double discoveryMs = static_cast<double>(discovery.nsecsElapsed()) / 1e6;
  const auto rows = static_cast<double>(window.pictureList().list().size());
  const double bytesPerRow = rows > 0 ? (ResidentBytes() - residentBefore) / rows : 0;
  window.controls().txbSource->setText(QString::fromLocal8Bit(argv[1]));
  window.controls().txbDest->setText(QString::fromLocal8Bit(argv[2]));
  window.controls().txbWidth->setText(QString::fromLocal8Bit(argv[3]));
  window.controls().txbHeight->setText(QString::fromLocal8Bit(argv[4]));

  QElapsedTimer clock, sinceTick;
  double pressMs = 0;  // the click handler itself: the settings check, the names, the start
  qint64 longestGapNs = 0;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  ticker.setInterval(5);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    longestGapNs = std::max(longestGapNs, sinceTick.nsecsElapsed());
    sinceTick.restart();
  });
  QTimer::singleShot(0, [&] {
    clock.start();
    sinceTick.start();
    ticker.start();
    QElapsedTimer press;
    press.start();
    window.controls().cmdProcess->click();
    pressMs = static_cast<double>(press.nsecsElapsed()) / 1e6;
  });
  QApplication::exec();
  const double batchS = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  if (box.shown != 1 || !box.last.contains(QStringLiteral("本次共处理"))) {
    std::fprintf(stderr, "window_driver: %d message boxes: %s\n", box.shown, box.last.toStdString().c_str());
    return 1;
  }
  // The timer's own interval is not a stall.
  std::printf("rows=%.0f discovery_ms=%.1f list_bytes_per_row=%.0f press_ms=%.1f batch_s=%.3f longest_gap_ms=%.1f summary=%s\n",
              rows, discoveryMs, bytesPerRow, pressMs, batchS,
              std::max<double>(0, static_cast<double>(longestGapNs) / 1e6 - 5),
              box.last.simplified().toStdString().c_str());
  return 0;
}
