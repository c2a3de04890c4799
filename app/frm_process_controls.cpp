// FrmProcess: the controls as they are created, and the wiring of their events.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <limits>

#include "app/check_value.h"
#include "app/classic_frame.h"
#include "app/control_table.h"
#include "app/frm_process.h"
#include "app/picture_list_view.h"
#include "app/twips.h"
#include "app/window_texts.h"

namespace picresize::app {
namespace {

template <typename Widget>
Widget* Place(Widget* widget, const char* name, const TwipsRect& r, const PixelMetrics& m) {
  widget->setObjectName(QLatin1String(name));
  const double x = m.TwipsPerPixelX();
  const double y = m.TwipsPerPixelY();
  widget->setGeometry(TwipsToPixels(r.left, x), TwipsToPixels(r.top, y),
                      TwipsToPixels(r.width, x), TwipsToPixels(r.height, y));
  return widget;
}

QLineEdit* MakeTextBox(QWidget* parent, const QString& text, bool locked) {
  auto* box = new QLineEdit(text, parent);
  box->setMaxLength(std::numeric_limits<int>::max());  // a text box has no length limit
  box->setReadOnly(locked);  // still takes the focus; its text can be selected and copied
  return box;
}

}  // namespace

// Created from the back of the stacking order to the front, as Qt stacks later siblings
// above earlier ones: the list lies in front of its frame without being its child.
void FrmProcess::CreateControls() {
  namespace t = control_table;
  const PixelMetrics& m = services_.pixelMetrics;
  FrmProcessControls& c = controls_;

  c.Label1 = Place(new QLabel(kLabel1Caption, this), "Label1", t::Label1, m);
  c.Label2 = Place(new QLabel(kLabel2Caption, this), "Label2", t::Label2, m);
  c.Label3 = Place(new QLabel(kLabel3Caption, this), "Label3", t::Label3, m);
  c.Label4 = Place(new QLabel(kLabel4Caption, this), "Label4", t::Label4, m);
  c.lblStatusMsg = Place(new QLabel(this), "lblStatusMsg", t::lblStatusMsg, m);
  c.chkSelectSubFolder =
      Place(new QCheckBox(kSubFolderCaption, this), "chkSelectSubFolder", t::chkSelectSubFolder, m);
  c.chkSelectSubFolder->setCheckState(ToQtCheckState(CheckValue::Unticked));
  c.Frame1 = Place(new ClassicFrame(kFrame1Caption, this), "Frame1", t::Frame1, m);
  c.txbWidth = Place(MakeTextBox(this, kDefaultWidth, false), "txbWidth", t::txbWidth, m);
  c.txbHeight = Place(MakeTextBox(this, kDefaultHeight, false), "txbHeight", t::txbHeight, m);
  c.cmdProcess = Place(new QPushButton(kProcessCaption, this), "cmdProcess", t::cmdProcess, m);
  c.cmdProcess->setEnabled(false);  // discovery enables it
  c.cmdSetSourceFolder = Place(new QPushButton(kBrowseCaption, this), "cmdSetSourceFolder",
                               t::cmdSetSourceFolder, m);
  c.lstPictureList = Place(new PictureListView(this), "lstPictureList", t::lstPictureList, m);
  c.txbSource = Place(MakeTextBox(this, {}, true), "txbSource", t::txbSource, m);
  c.txbDest = Place(MakeTextBox(this, {}, true), "txbDest", t::txbDest, m);
  c.cmdSetDestFolder =
      Place(new QPushButton(kBrowseCaption, this), "cmdSetDestFolder", t::cmdSetDestFolder, m);

  // Paths shown in the status line may hold "<": never read a text as markup. A caption
  // starts at its label's top edge, beside the box that it names.
  for (QLabel* label : {c.Label1, c.Label2, c.Label3, c.Label4, c.lblStatusMsg}) {
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }
  for (QPushButton* browse : {c.cmdSetSourceFolder, c.cmdSetDestFolder}) {
    browse->setToolTip(kBrowseToolTip);
    browse->setAutoDefault(false);
  }
  c.cmdProcess->setAutoDefault(false);
  c.cmdSetSourceFolder->setAccessibleName(kSourceBrowseName);
  c.cmdSetDestFolder->setAccessibleName(kDestBrowseName);
  c.Label1->setBuddy(c.txbSource);
  c.Label2->setBuddy(c.txbDest);
  c.Label3->setBuddy(c.txbWidth);
  c.Label4->setBuddy(c.txbHeight);

  c.lstPictureList->setModel(&pictureList_);

  c.Timer1 = new QTimer(this);
  c.Timer1->setObjectName(QStringLiteral("Timer1"));
  c.Timer1->setInterval(kTimer1IntervalMs);

  setTabOrder(c.txbWidth, c.txbHeight);
  setTabOrder(c.txbHeight, c.cmdProcess);
  setTabOrder(c.cmdProcess, c.cmdSetSourceFolder);
  setTabOrder(c.cmdSetSourceFolder, c.lstPictureList);
  setTabOrder(c.lstPictureList, c.txbSource);
  setTabOrder(c.txbSource, c.txbDest);
  setTabOrder(c.txbDest, c.cmdSetDestFolder);
  setTabOrder(c.cmdSetDestFolder, c.chkSelectSubFolder);
}

void FrmProcess::ConnectHandlers() {
  const FrmProcessControls& c = controls_;
  connect(c.cmdSetSourceFolder, &QPushButton::clicked, this,
          &FrmProcess::cmdSetSourceFolder_Click);
  connect(c.cmdSetDestFolder, &QPushButton::clicked, this, &FrmProcess::cmdSetDestFolder_Click);
  connect(c.cmdProcess, &QPushButton::clicked, this, &FrmProcess::cmdProcess_Click);
  // The box's event comes with every change of its value, by a click or by code.
  connect(c.chkSelectSubFolder, &QCheckBox::stateChanged, this,
          &FrmProcess::chkSelectSubFolder_Click);
  connect(c.Timer1, &QTimer::timeout, this, &FrmProcess::Timer1_Timer);
}

}  // namespace picresize::app
