// FrmProcess: the batch. StartBatch hands the list to the engine, whose workers load,
// stretch and save; the window commits each finished entry in list order and closes the
// batch with the summary. Everything here runs on the GUI thread, from its event loop.
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "app/frm_process.h"
#include "app/picture_list_view.h"
#include "app/run_aside.h"
#include "app/window_messages.h"
#include "app/window_texts.h"
#include "job/batch_commit.h"
#include "job/batch_engine.h"
#include "job/destination_check.h"

namespace picresize::app {
namespace {

// How often the list scrolls to the entry committed last while a batch runs: about a
// display frame. Scrolling the list for every commit repainted every visible row for every
// one, thousands a second with small pictures, which held up the commits and so the batch.
constexpr int kFollowIntervalMs = 16;

// Brings `row` into view. Only the vertical position follows the batch: where the user has
// scrolled a long path sideways, it stays.
void ScrollTo(QListView& view, const QModelIndex& row) {
  QScrollBar* across = view.horizontalScrollBar();
  const int x = across->value();
  view.scrollTo(row);
  across->setValue(x);
}

}  // namespace

bool FrmProcess::BatchRunning() const { return engine_ && engine_->Running(); }

void FrmProcess::StartBatch(const job::BatchSettings& settings) {
  emit batchRequested(settings.W, settings.H);
  // The button is disabled while a batch runs; nothing else may start a second one.
  if (BatchRunning()) return;

  const job::PictureList& list = pictureList_.list();
  std::vector<std::string> paths;
  paths.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) paths.push_back(list.at(i).path);
  const std::string dest = QFile::encodeName(controls_.txbDest->text()).toStdString();
  const std::string source = QFile::encodeName(controls_.txbSource->text()).toStdString();
  job::BatchJob batch{std::move(paths), dest, settings.W, settings.H};
  // The destination's check looks at every listed picture's folder and link, and every
  // output's name is worked out before the first picture: with 100,000 entries that held the
  // window for half a second, so it runs aside.
  const Result<std::optional<job::SettingsRefusal>> checked = RunAside([&] {
    std::optional<job::SettingsRefusal> r = job::CheckDestination(services_.folderService, dest, source, batch.paths);
    if (!r) batch.outputs = job::JobOutputPaths(batch);
    return r;
  });
  if (state_.blnStopProcess) return;  // the window was closed meanwhile
  if (!checked) {
    // The check itself failed (memory ran out naming the outputs): no batch, and the list
    // stays as it is, to try again.
    services_.messageBox.Show(kMsgBatchCannotStart + QString::fromStdString(checked.failure().Text(Language::kChinese)),
                              kStyleInformation, kMsgTitle);
    return;
  }
  if (const std::optional<job::SettingsRefusal>& refusal = checked.value()) {
    services_.messageBox.Show(WindowPrompt(*refusal), refusal->style, WindowTitle(*refusal));
    return;
  }

  // The engine of the last batch finished long ago (its summary was closed); it goes here,
  // outside its own handlers.
  engine_ = std::make_unique<job::BatchEngine>(
      std::move(batch), workers_,
      [this](std::size_t index, const job::EntryResult& result) { OnBatchCommit(index, result); },
      [this] { OnBatchFinish(); });

  const std::int32_t errorsBefore = state_.intErrorCount;
  job::BeginBatch(state_);
  controls_.cmdProcess->setEnabled(false);
  EnableBatchControls(false);
  controls_.Timer1->start();
  // The list tells accessibility of its changes with the follow timer, not for each entry.
  controls_.lstPictureList->HoldAccessibleChanges(true);
  // Busy with an arrow over this window only, for the whole batch: the window stays usable,
  // and no override cursor is left behind by a batch that a close ends.
  setCursor(Qt::BusyCursor);

  if (const Status started = engine_->Start(); !started) {
    engine_.reset();
    state_.intErrorCount = errorsBefore;
    controls_.Timer1->stop();
    controls_.lstPictureList->HoldAccessibleChanges(false);
    unsetCursor();
    EnableBatchControls(true);
    controls_.cmdProcess->setEnabled(true);  // the list is unchanged: it can be tried again
    services_.messageBox.Show(
        kMsgBatchCannotStart + QString::fromStdString(started.failure().Text(Language::kChinese)),
        kStyleInformation, kMsgTitle);
  }
}

void FrmProcess::EnableBatchControls(bool enabled) {
  controls_.cmdSetDestFolder->setEnabled(enabled);
  controls_.cmdSetSourceFolder->setEnabled(enabled);
  controls_.chkSelectSubFolder->setEnabled(enabled);
}

void FrmProcess::OnBatchCommit(std::size_t index, const job::EntryResult& result) {
  // The list cannot change under a batch, since everything that rebuilds it is disabled.
  // A closing window has stopped the engine, which still commits what its workers ended
  // before they left, so that every picture written shows its mark; an entry given up on
  // the way keeps its text, as one never started does.
  if (result.stopped || index >= pictureList_.list().size()) return;
  const QString shown = pictureList_.list().at(index).text();
  pictureList_.SetText(index, job::CommitBatchEntry(state_, index, shown, result.ok),
                       QString::fromStdString(result.reason.Text(Language::kChinese)));
  // Rows beyond a view's int range cannot be selected; their entries are still committed.
  if (!state_.blnStopProcess && index < static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    // Selected without the view's own scrolling to it, which the timer below does.
    QListView& view = *controls_.lstPictureList;
    const bool autoScroll = view.hasAutoScroll();
    view.setAutoScroll(false);
    view.selectionModel()->setCurrentIndex(pictureList_.index(static_cast<int>(index)),
                                           QItemSelectionModel::ClearAndSelect);
    view.setAutoScroll(autoScroll);
    if (!followTimer_) {
      followTimer_ = new QTimer(this);
      followTimer_->setSingleShot(true);
      followTimer_->setInterval(kFollowIntervalMs);
      connect(followTimer_, &QTimer::timeout, this, &FrmProcess::FollowCurrentEntry);
    }
    if (!followTimer_->isActive()) followTimer_->start();
  }
}

void FrmProcess::FollowCurrentEntry() {
  const QModelIndex current = controls_.lstPictureList->currentIndex();
  if (current.isValid()) ScrollTo(*controls_.lstPictureList, current);
  controls_.lstPictureList->FlushAccessibleChanges();
}

void FrmProcess::OnBatchFinish() {
  if (state_.blnStopProcess) return;
  // The last entry is in view, and told, before the summary shows.
  if (followTimer_ && followTimer_->isActive()) {
    followTimer_->stop();
    FollowCurrentEntry();
  }
  controls_.lstPictureList->HoldAccessibleChanges(false);
  // The work is done: the pointer says so before the summary asks for a click. Timer1 goes
  // on redrawing the status line while the box is open.
  unsetCursor();
  services_.messageBox.Show(BatchSummaryPrompt(state_), kStyleInformation, kMsgTitle);
  if (state_.blnStopProcess) return;  // closed while the box was open: leave it be
  EnableBatchControls(true);
  controls_.Timer1->stop();
  // cmdProcess stays disabled: the entries carry marks now, only a discovery lists paths.
  // The finished engine's memory goes soon, but never from inside its own handler.
  QTimer::singleShot(0, this, [this, finished = engine_.get()] {
    if (engine_.get() == finished) engine_.reset();
  });
}

}  // namespace picresize::app
