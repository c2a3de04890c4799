#include "imaging/jpeg_errors.h"

#include <jerror.h>

#include <new>

namespace picresize::imaging {

namespace {

[[noreturn]] void ThrowMessage(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX] = {};
  (*cinfo->err->format_message)(cinfo, text);
  throw JpegError(text);
}

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  // A failed allocation is no fault of the file: it fails as our own allocations do.
  if (cinfo->err->msg_code == JERR_OUT_OF_MEMORY) throw std::bad_alloc();
  ThrowMessage(cinfo);
}

// Warnings after which the picture would show grey or garbage where its data is missing.
bool IsFatalWarning(int code) {
  switch (code) {
    case JWRN_JPEG_EOF:       // the file ends early: libjpeg would fill the rest with grey
    case JWRN_HIT_MARKER:     // an entropy segment cut short
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
      return true;
    default:
      return false;
  }
}

void EmitMessage(j_common_ptr cinfo, int level) {
  // Level -1 is a warning; the others are trace messages, which we do not want.
  if (level < 0) {
    if (IsFatalWarning(cinfo->err->msg_code)) ThrowMessage(cinfo);
    ++cinfo->err->num_warnings;
  }
}

void OutputMessage(j_common_ptr) {}

}  // namespace

jpeg_error_mgr* ThrowingJpegErrors(jpeg_error_mgr& err) {
  jpeg_std_error(&err);
  err.error_exit = ErrorExit;
  err.emit_message = EmitMessage;
  err.output_message = OutputMessage;
  return &err;
}

}  // namespace picresize::imaging
