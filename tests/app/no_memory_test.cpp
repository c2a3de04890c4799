// No memory between runs: choosing folders through the real chooser and running a batch
// leave nothing under HOME, and the chooser opens the second time as it did the first.
// Its own program, so that HOME and the XDG folders point at a fresh folder before Qt
// reads them (Qt keeps the settings paths it finds first for the whole process).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDirIterator>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cstdlib>
#include <memory>

#include "app/frm_process.h"
#include "app/private_toolkit_settings.h"
#include "app/window_texts.h"
#include "platform/posix_folder_service.h"
#include "platform/qt/qt_folder_chooser.h"
#include "platform/qt/qt_message_box.h"
#include "tests/fakes/fake_pixel_metrics.h"
#include "when_open.h"

namespace picresize::testing {
namespace {

QTemporaryDir* home = nullptr;  // made by main() before anything reads HOME

QStringList Left(const QString& folder) {
  QStringList left;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) left << it.next();
  return left;
}

struct Opening {
  bool seen = false;
  QStringList history;
  bool back = true;
};

// Answers the next chooser as a user does: walks down to `folder` one level at a time, so
// that the dialog has a history to keep, and takes it.
void ChooseThrough(const QString& folder, Opening& opening) {
  WhenOpen<QFileDialog>(
      [folder, &opening](QFileDialog& open) {
        opening.history = open.history();
        const auto* back = open.findChild<QToolButton*>(QStringLiteral("backButton"));
        opening.back = back && back->isEnabled();
        QString path;
        for (const QString& part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
          path += QLatin1Char('/') + part;
          open.setDirectory(path);
          QTest::qWait(10);
        }
        static_cast<QDialog&>(open).accept();  // nothing selected: the folder it shows
      },
      &opening.seen);
}

TEST(NoMemoryTest, ChoosingFoldersAndRunningABatchLeaveNothingUnderHome) {
  ASSERT_NE(home, nullptr);
  ASSERT_TRUE(Left(home->path()).isEmpty());
  QTemporaryDir work;  // outside HOME
  const QString src = work.filePath(QStringLiteral("photos"));
  const QString dest = work.filePath(QStringLiteral("resized"));
  QDir().mkpath(src);
  QDir().mkpath(dest);
  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  ASSERT_TRUE(picture.save(src + QStringLiteral("/a.jpg"), "JPG"));
  ASSERT_TRUE(picture.save(src + QStringLiteral("/b.jpg"), "JPG"));

  QString privateFolder;
  {
    auto settings = app::PrivateToolkitSettings::Create();  // as main() does
    ASSERT_TRUE(settings.ok()) << settings.failure().Text(picresize::Language::kChinese);
    privateFolder = settings.value()->folder();
    QtMessageBox messageBox(app::kApplicationTitle);
    QtFolderChooser chooser;
    PosixFolderService folders;
    FakePixelMetrics metrics(15, 15);
    app::FrmProcess window({messageBox, chooser, folders, metrics});
    messageBox.SetOwner(&window);
    chooser.SetOwner(&window);
    window.show();

    Opening first, second;
    ChooseThrough(src, first);
    window.cmdSetSourceFolder_Click();
    ChooseThrough(dest, second);
    window.cmdSetDestFolder_Click();
    ASSERT_TRUE(first.seen && second.seen);
    EXPECT_EQ(window.controls().txbSource->text(), src) << window.controls().txbSource->text().toStdString();
    EXPECT_EQ(window.controls().txbDest->text(), dest);
    // The second opening starts where the first did, with nothing to go back to.
    EXPECT_EQ(second.history, first.history) << second.history.join(' ').toStdString();
    EXPECT_EQ(second.history, QStringList{QStringLiteral("/")}) << second.history.join(' ').toStdString();
    EXPECT_FALSE(second.back);

    // The batch, to its summary, whose OK is clicked as soon as it shows.
    QTimer summary;
    bool summarySeen = false;
    QObject::connect(&summary, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      summarySeen = true;
      box->buttons().front()->click();
    });
    summary.start(10);
    QTest::mouseClick(window.controls().cmdProcess, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return summarySeen && !window.BatchRunning(); }, 120'000));
    summary.stop();
    EXPECT_TRUE(QFileInfo::exists(dest + QStringLiteral("/a.jpg")));
    EXPECT_TRUE(QFileInfo::exists(dest + QStringLiteral("/b.jpg")));
    window.close();
  }

  const QStringList left = Left(home->path());
  EXPECT_TRUE(left.isEmpty()) << left.join(QStringLiteral(", ")).toStdString();
  EXPECT_FALSE(QFileInfo::exists(privateFolder));
}

}  // namespace
}  // namespace picresize::testing

int main(int argc, char** argv) {
  // A fresh HOME and XDG folders inside it, before Qt reads any of them.
  QTemporaryDir fresh;
  if (!fresh.isValid()) return 1;
  const QByteArray root = QFile::encodeName(fresh.path());
  setenv("HOME", root.constData(), 1);
  setenv("XDG_CONFIG_HOME", (root + "/.config").constData(), 1);
  setenv("XDG_CACHE_HOME", (root + "/.cache").constData(), 1);
  setenv("XDG_DATA_HOME", (root + "/.local/share").constData(), 1);
  setenv("XDG_STATE_HOME", (root + "/.local/state").constData(), 1);
  picresize::testing::home = &fresh;
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
