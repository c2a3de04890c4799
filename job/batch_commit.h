// What the batch's commit does to the job state and the list.
//
// The window and the headless driver both call these, on the GUI thread, as the batch
// engine hands them entries in list order: BeginBatch when the batch starts, CommitBatchEntry
// for each entry; the window then words its summary (app/window_messages.h). Plain
// functions over plain data; they never redraw anything (the status line's timer does that).
#pragma once

#include <QString>
#include <cstddef>

#include "job/process_state.h"

namespace picresize::job {

inline const QString kMarkOk = QStringLiteral("\u221A");      // "√"
inline const QString kMarkFailed = QStringLiteral("\u00D7");  // "×"

// A new batch counts only its own failures.
void BeginBatch(ProcessState& state);

// Commits entry `index` (zero-based) whose path reads `shownPath`: `ok` when its picture
// loaded and its output was written. Updates intProcessedCount, strCurrentPicture and the
// error count (which stops at its largest value) and returns the entry's new text: the
// mark, one blank, the path.
QString CommitBatchEntry(ProcessState& state, std::size_t index, const QString& shownPath, bool ok);

}  // namespace picresize::job
