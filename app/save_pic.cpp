/*
 * Saves one picture synchronously: the encoder's Status decides whether SaveErrorReport's text
 * goes into a box, and that same Status goes back to the caller.
 */
#include "app/save_pic.h"

#include "imaging/picture_io.h"

namespace picresize::app {

QString SaveErrorReport(const Failure& failure) {
  // The doubled line break leaves a blank line under the heading; a failure numbered 9 then reads
  // "错误号:  9", with its Chinese description on the next line.
  return QStringLiteral("在保存图片的过程中发生错误:") + QStringLiteral("\r\n\r\n") + QStringLiteral("错误号:  ") +
         QString::number(failure.number) + QStringLiteral("\r\n") + QStringLiteral("错误描述:  ") +
         QString::fromStdString(failure.Text(Language::kChinese));
}

Status SavePic(MessageBox& box, BusyPointer& pointer, const imaging::Picture& pict, const std::string& fileName,
               std::string_view PicType, int Quality, int TIFF_ColorDepth, int TIFF_Compression) {
  pointer.SetPointer(kPointerHourglass);
  const Status saved = imaging::EncodePicture(pict, fileName, PicType, Quality, TIFF_ColorDepth, TIFF_Compression);
  pointer.SetPointer(kPointerDefault);
  if (!saved.ok()) {
    // Either test suffices: number 9 is reported whatever the type, and ".bmp" whatever the
    // number. The match is exact, dot and lower case included.
    const bool raisedByRuntime =
        saved.failure().number == failure_number::kSubscriptOutOfRange || PicType == ".bmp";
    if (raisedByRuntime) box.Show(SaveErrorReport(saved.failure()), kStyleInformation, QStringLiteral("错误"));
  }
  return saved;
}

}  // namespace picresize::app
