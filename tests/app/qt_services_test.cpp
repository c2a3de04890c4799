// The Qt services the real window runs on: what each one shows and sets.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "app/window_texts.h"
#include "platform/qt/qt_folder_chooser.h"
#include "platform/qt/qt_message_box.h"
#include "platform/qt/qt_pixel_metrics.h"
#include "qt_application.h"
#include "when_open.h"

namespace picresize::testing {
namespace {

// Checks the Qt message box, folder chooser and pixel metrics against live widgets. The box and
// chooser tests first hand WhenOpen a callback, then make the call that opens the window; that
// call returns after the callback has inspected and closed it. The seen flag proves that the
// checks inside the callback ran at all.
struct BoxCase {
  int style;
  std::optional<QString> title;
  QMessageBox::Icon icon;
  QString shownTitle;
};

TEST(QtMessageBoxTest, StyleAndTitle) {
  Application();
  const BoxCase cases[] = {
      {64, QString::fromUtf16(u"提示"), QMessageBox::Information, QString::fromUtf16(u"提示")},
      {0, std::nullopt, QMessageBox::NoIcon, QString::fromUtf16(u"图片处理")},
  };
  for (const BoxCase& k : cases) {
    // The second case passes no title, so the box must show the one given here instead of an empty
    // caption.
    QtMessageBox box(app::kApplicationTitle);
    bool seen = false;
    WhenOpen<QMessageBox>(
        [&k](QMessageBox& open) {
          EXPECT_EQ(open.icon(), k.icon);
          EXPECT_EQ(open.windowTitle(), k.shownTitle);
          EXPECT_EQ(open.text(), QStringLiteral("a <b>path</b>"));
          // text() returns the string as given in either format, so the format needs its own
          // check: under Qt's automatic detection the b tags would turn part of a path bold and
          // vanish.
          EXPECT_EQ(open.textFormat(), Qt::PlainText);
          ASSERT_EQ(open.buttons().size(), 1);
          EXPECT_EQ(open.standardButton(open.buttons().front()), QMessageBox::Ok);
          EXPECT_TRUE(open.isModal());
          open.buttons().front()->click();
        },
        &seen);
    box.Show(QStringLiteral("a <b>path</b>"), k.style, k.title);
    EXPECT_TRUE(seen) << k.style;
  }
}

TEST(QtFolderChooserTest, OpensAtTheRootForDirectoriesOnlyAndReturnsTheChoice) {
  Application();
  QTemporaryDir dir;
  QWidget owner;
  QtFolderChooser chooser;
  chooser.SetOwner(&owner);
  // One chooser serves both rounds, so a cancel must not hand back the folder accepted before it.
  for (const bool accept : {true, false}) {
    bool seen = false;
    WhenOpen<QFileDialog>(
        [&](QFileDialog& open) {
          EXPECT_EQ(open.windowTitle(), QString::fromUtf16(u"请选择文件夹 "));
          EXPECT_EQ(open.parentWidget(), &owner);
          EXPECT_EQ(open.directory().absolutePath(), QStringLiteral("/"));
          EXPECT_EQ(open.fileMode(), QFileDialog::Directory);
          EXPECT_TRUE(open.testOption(QFileDialog::ShowDirsOnly));
          EXPECT_TRUE(open.testOption(QFileDialog::DontUseNativeDialog));
          if (!accept) {
            open.reject();
            return;
          }
          open.selectFile(dir.path());
          // accept() is virtual, so the call through QDialog still runs the file dialog's own
          // override.
          static_cast<QDialog&>(open).accept();  // the file dialog hides accept()
        },
        &seen);
    const QString chosen = chooser.ChooseFolder(QString::fromUtf16(u"请选择文件夹 "));
    EXPECT_TRUE(seen);
    EXPECT_EQ(chosen, accept ? dir.path() : QString());
  }
}

TEST(QtPixelMetricsTest, TwipsPerPixelFromTheScreensLogicalDpi) {
  Application();
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  QWidget window;
  QtPixelMetrics metrics;
  metrics.SetWindow(&window);
  // A twip is 1/1440 inch: 96 dpi gives 15 twips a pixel, and 100 dpi gives 14.4, as the division
  // is not an integer one.
  EXPECT_DOUBLE_EQ(metrics.TwipsPerPixelX(), 1440 / screen->logicalDotsPerInchX());
  EXPECT_DOUBLE_EQ(metrics.TwipsPerPixelY(), 1440 / screen->logicalDotsPerInchY());
}

}  // namespace
}  // namespace picresize::testing
