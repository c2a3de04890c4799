// FrmProcess: the program's one window, with its controls, the job state and the handlers.
//
// Built with its services (message box, folder chooser, folder service, pixel metrics) so
// that every handler runs in a test. The handlers stay thin:
// they read the controls into a value, call job code and write the outcome back. A passing
// settings check ends in StartBatch(), the batch's single entry point. Closing the window
// raises the stop flag, stops a running batch and never refuses the close.
//
// The batch runs on the job layer's engine: its workers load, stretch and save, and the
// window only commits each finished entry, in list order, on the GUI thread. GUI thread only.
#pragma once

#include <QSize>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <memory>

#include "app/frm_process_controls.h"
#include "app/picture_list_model.h"
#include "app/services.h"
#include "job/process_state.h"
#include "job/settings_check.h"

namespace picresize::job {
class BatchEngine;
struct EntryResult;
}

namespace picresize::app {

class WidgetLayoutTarget;

class FrmProcess : public QWidget {
  Q_OBJECT

 public:
  explicit FrmProcess(const Services& services, QWidget* parent = nullptr);
  ~FrmProcess() override;

  const FrmProcessControls& controls() const { return controls_; }
  PictureListModel& pictureList() { return pictureList_; }
  const PictureListModel& pictureList() const { return pictureList_; }
  job::ProcessState& processState() { return state_; }
  const job::ProcessState& processState() const { return state_; }
  const Services& services() const { return services_; }

  // The chooser with `msg` as its title: the chosen folder, or empty on cancel.
  QString GetBrowseFolder(const QString& msg);
  // Lists the pictures of `fld` (and of its sub folders when the box is ticked). A folder
  // that cannot be opened is reported and changes nothing but txbSource, which goes back to
  // the folder that the list came from (empty before the first discovery).
  void DetectPictureFiles(const QString& fld);
  // Writes the status line from the job state.
  void ShowStatusMsg();
  // Where a passing settings check hands over: refuses a destination that holds a listed
  // picture, else starts the batch with W and H.
  void StartBatch(const job::BatchSettings& settings);

  // Workers of the batches that start from now on; 0 (the default) means one per core.
  void SetWorkers(unsigned workers) { workers_ = workers; }
  // A batch has started and has neither finished nor been stopped.
  bool BatchRunning() const;

  // The handlers, public so that tests can run them as a click would.
  void cmdSetSourceFolder_Click();
  void cmdSetDestFolder_Click();
  void chkSelectSubFolder_Click();
  void cmdProcess_Click();
  void Timer1_Timer();

 signals:
  // A passing settings check hands W and H to the batch (before the destination check).
  void batchRequested(double W, int H);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls();
  void ConnectHandlers();
  void Form_Load();
  void Form_Resize();
  void Form_Unload();

  void OnBatchCommit(std::size_t index, const job::EntryResult& result);
  void OnBatchFinish();
  void EnableBatchControls(bool enabled);
  void FollowCurrentEntry();

  void ApplyStartSize();
  void CentreOnScreen();
  void AdoptFrame();

  Services services_;
  job::ProcessState state_;
  PictureListModel pictureList_;
  FrmProcessControls controls_;
  std::unique_ptr<WidgetLayoutTarget> layout_;
  QSize frameExtra_;           // what the window manager's frame adds to the client size
  bool startSizeFramed_ = false;  // the start size was re-applied once the frame was known
  unsigned workers_ = 0;
  // Brings the entry committed last into view, at most once a frame: each commit selects
  // its entry, but scrolling the list for each of thousands a second repaints it for each.
  QTimer* followTimer_ = nullptr;
  // Last, so that it is stopped before anything that its handlers touch goes away.
  std::unique_ptr<job::BatchEngine> engine_;
};

}  // namespace picresize::app
