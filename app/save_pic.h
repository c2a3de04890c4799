// SavePic: the save of one picture as the window does it, with the busy pointer and the
// error report.
//
// The pointer shows the hourglass (11) while EncodePicture runs and is back at the default
// (0) on every way out, before any box is shown. The failures that the window runtime
// itself raises, a type outside the table (number 9) and a failure of the bitmap writer
// (".bmp"), are reported in a box (style 64, title "错误"); an encoder's failure for the
// other types shows nothing. Either way the outcome is returned, so the caller can count a
// picture that was not written. GUI thread only (it touches the pointer and may show a box);
// workers call EncodePicture.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "imaging/picture.h"
#include "platform/busy_pointer.h"
#include "platform/message_box.h"
#include "platform/result.h"

namespace picresize::app {

Status SavePic(MessageBox& box, BusyPointer& pointer, const imaging::Picture& pict, const std::string& fileName,
               std::string_view PicType, int Quality, int TIFF_ColorDepth, int TIFF_Compression);

// The prompt of the error report for `failure`.
QString SaveErrorReport(const Failure& failure);

}  // namespace picresize::app
