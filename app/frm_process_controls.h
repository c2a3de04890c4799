// The controls of the window FrmProcess, by their names. The window owns them all (Qt
// parent-child); this is a view of plain pointers for the code that lays them out, fills
// them and tests them. GUI thread only.
#pragma once

#include "app/picture_list_view.h"  // a QListView; what the batch tells it

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace picresize::app {

struct FrmProcessControls {
  QTimer* Timer1 = nullptr;
  QPushButton* cmdSetDestFolder = nullptr;
  QLineEdit* txbDest = nullptr;
  QLineEdit* txbSource = nullptr;
  PictureListView* lstPictureList = nullptr;
  QPushButton* cmdSetSourceFolder = nullptr;
  QPushButton* cmdProcess = nullptr;
  QLineEdit* txbHeight = nullptr;
  QLineEdit* txbWidth = nullptr;
  QGroupBox* Frame1 = nullptr;
  QCheckBox* chkSelectSubFolder = nullptr;
  QLabel* lblStatusMsg = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label1 = nullptr;
};

}  // namespace picresize::app
