/*
 * Rebuilds the whole line from the state on each call, keeping nothing between calls.
 */
#include "app/status_text.h"

namespace picresize::app {

QString StatusText(const job::ProcessState& state) {
  QString text = QStringLiteral("图片数量：") + QString::number(state.intProcessedCount) +
                 QLatin1Char('/') + QString::number(state.intPictureCount);
  // While the path is empty, the line ends at the counts, such as 0/12.
  if (!state.strCurrentPicture.isEmpty()) {
    text += QStringLiteral("    当前处理图片：") + state.strCurrentPicture;
  }
  return text;
}

}  // namespace picresize::app
