// WindowTest: a FrmProcess over fake services, a real folder service behind a wrapper that
// fails on demand, and temporary folder trees to discover. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "app/frm_process.h"
#include "platform/posix_folder_service.h"
#include "qt_application.h"
#include "tests/fakes/fake_folder_chooser.h"
#include "tests/fakes/fake_folder_service.h"
#include "tests/fakes/fake_message_box.h"
#include "tests/fakes/fake_pixel_metrics.h"

namespace picresize::testing {

// Everything a handler could change, to compare before and after.
struct WindowSnapshot {
  QStringList entries;
  // Model indexes compare by row, column and model, so two snapshots are comparable only when both
  // come from the same window.
  QModelIndexList selection;
  QString txbSource, txbDest, txbWidth, txbHeight, lblStatusMsg;
  bool cmdProcess = false, cmdSetSourceFolder = false, cmdSetDestFolder = false;
  bool chkEnabled = false, timerActive = false;
  Qt::CheckState chk = Qt::Unchecked;
  std::int32_t intPictureCount = 0, intProcessedCount = 0, intErrorCount = 0;
  QString strCurrentPicture;
  bool blnStopProcess = false;
  // The defaulted comparison takes in every member, so a new field counts as soon as it is
  // declared. Fill it in Snapshot() too, or it compares equal whatever the window does.
  friend bool operator==(const WindowSnapshot&, const WindowSnapshot&) = default;
};

class WindowTest : public ::testing::Test {
 protected:
  // The window is built in the body, after Application(), because Qt widgets need an application
  // object first. The tests read 15 as twips per pixel, across and down.
  WindowTest() : metrics(15, 15) {
    Application();
    window = std::make_unique<app::FrmProcess>(
        app::Services{messageBox, chooser, folders, metrics});
  }

  const app::FrmProcessControls& c() const { return window->controls(); }

  // Gives the display texts, not the stored paths; a name that is not UTF-8 must be compared
  // through the entry's path.
  QStringList Entries() const {
    QStringList out;
    const job::PictureList& list = window->pictureList().list();
    for (std::size_t i = 0; i < list.size(); ++i) out << list.at(i).text();
    return out;
  }

  // To allow one expected change, a test checks that field, copies it from the other snapshot,
  // then compares the whole.
  WindowSnapshot Snapshot() const {
    WindowSnapshot s;
    s.entries = Entries();
    s.selection = c().lstPictureList->selectionModel()->selectedIndexes();
    s.txbSource = c().txbSource->text();
    s.txbDest = c().txbDest->text();
    s.txbWidth = c().txbWidth->text();
    s.txbHeight = c().txbHeight->text();
    s.lblStatusMsg = c().lblStatusMsg->text();
    s.cmdProcess = c().cmdProcess->isEnabled();
    s.cmdSetSourceFolder = c().cmdSetSourceFolder->isEnabled();
    s.cmdSetDestFolder = c().cmdSetDestFolder->isEnabled();
    s.chkEnabled = c().chkSelectSubFolder->isEnabled();
    s.timerActive = c().Timer1->isActive();
    s.chk = c().chkSelectSubFolder->checkState();
    const job::ProcessState& st = window->processState();
    s.intPictureCount = st.intPictureCount;
    s.intProcessedCount = st.intProcessedCount;
    s.intErrorCount = st.intErrorCount;
    s.strCurrentPicture = st.strCurrentPicture;
    s.blnStopProcess = st.blnStopProcess;
    return s;
  }

  // Makes the files and folders named (relative, "/"-separated; a trailing "/" makes a
  // folder) under the temporary root and gives back the root's path.
  QString Tree(const QStringList& names) {
    // Repeated calls add to the same root. The files are empty, which is enough for discovery by
    // name.
    const QString root = dir.path();
    for (const QString& name : names) {
      const QString path = root + QLatin1Char('/') + name;
      if (name.endsWith(QLatin1Char('/'))) {
        QDir().mkpath(path);
        continue;
      }
      // Opening a file creates no folders, so "X/Y/y.Jpg" needs X/Y made first.
      QDir().mkpath(QFileInfo(path).path());
      QFile file(path);
      EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    }
    return root;
  }

  QString In(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

  // Chooses `folder` as the source through the button's handler.
  void ChooseSource(const QString& folder) {
    // The answer is queued before the handler asks for it; a null string stands for a cancel.
    chooser.answers.push_back(folder);
    window->cmdSetSourceFolder_Click();
  }

  // Qt signals only a change of state, so setting the state that the box already has runs no
  // handler.
  void Tick(Qt::CheckState state) { c().chkSelectSubFolder->setCheckState(state); }

  FakeMessageBox messageBox;
  FakeFolderChooser chooser;
  PosixFolderService realFolders;
  // Wraps realFolders, so it must be declared after it.
  FailingFolderService folders{realFolders};
  FakePixelMetrics metrics;
  QTemporaryDir dir;
  // Declared last and so destroyed first, while the services that it was given still exist.
  std::unique_ptr<app::FrmProcess> window;
};

}  // namespace picresize::testing
