// StatusText: the status line's text from the job state.
//
// "图片数量：" processed "/" count in plain decimal; then, once a picture has been handled,
// "    当前处理图片：" and its path. Pure function; any thread.
#pragma once

#include <QString>

#include "job/process_state.h"

namespace picresize::app {

QString StatusText(const job::ProcessState& state);

}  // namespace picresize::app
