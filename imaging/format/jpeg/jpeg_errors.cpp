#include "imaging/format/jpeg/jpeg_errors.h"

#include <jerror.h>

#include <cstddef>
#include <new>
#include <type_traits>

namespace picresize::imaging {

namespace {

static_assert(std::is_standard_layout_v<JpegErrorManager> && offsetof(JpegErrorManager, mgr) == 0,
              "libjpeg's error manager must be the first part of ours");

[[noreturn]] void ThrowMessage(j_common_ptr cinfo) { throw JpegError(JpegCodeFailure(cinfo->err->msg_code)); }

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

void EmitMessageKeepingDamage(j_common_ptr cinfo, int level) {
  auto* errors = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  if (level < 0 && errors->keepDamaged && IsFatalWarning(cinfo->err->msg_code)) {
    // libjpeg goes on with what it has: grey past the end, the rest of a bad segment dropped.
    if (errors->damageCode == 0) errors->damageCode = cinfo->err->msg_code;
    ++cinfo->err->num_warnings;
    return;
  }
  EmitMessage(cinfo, level);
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

jpeg_error_mgr* ThrowingJpegErrors(JpegErrorManager& errors) {
  ThrowingJpegErrors(errors.mgr);
  errors.mgr.emit_message = EmitMessageKeepingDamage;
  return &errors.mgr;
}

Failure JpegCodeFailure(int code) {
  using K = FailureKind;
  K kind = K::kJpegBadData;  // every other code: the structure of the file is wrong
  switch (code) {
    case 0:
      return {};
    case JWRN_JPEG_EOF:
    case JERR_INPUT_EOF:
    case JERR_INPUT_EMPTY:
      kind = K::kEndsEarly;
      break;
    case JWRN_HIT_MARKER:
      kind = K::kJpegSegmentEndsEarly;
      break;
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JERR_BAD_HUFF_TABLE:
    case JERR_HUFF_CLEN_OVERFLOW:
    case JERR_HUFF_MISSING_CODE:
    case JERR_NO_HUFF_TABLE:
    case JERR_NO_ARITH_TABLE:
    case JERR_BAD_DCT_COEF:
    case JERR_BAD_PROGRESSION:
      kind = K::kJpegBadEntropyData;
      break;
    case JERR_NO_IMAGE:
    case JERR_NO_SOI:
    case JERR_SOS_NO_SOF:
      kind = K::kJpegNoPicture;
      break;
    case JERR_EMPTY_IMAGE:  // a height of 0: given by a DNL marker, which libjpeg cannot read
      kind = K::kJpegUnsupported;
      break;
    case JERR_IMAGE_TOO_BIG:
    case JERR_WIDTH_OVERFLOW:
      kind = K::kOverPixelLimit;
      break;
    case JERR_ARITH_NOTIMPL:
    case JERR_NOTIMPL:
    case JERR_NOT_COMPILED:
    case JERR_BAD_PRECISION:
    case JERR_CCIR601_NOTIMPL:
    case JERR_CONVERSION_NOTIMPL:
    case JERR_FRACT_SAMPLE_NOTIMPL:
    case JERR_SOF_UNSUPPORTED:
      kind = K::kJpegUnsupported;
      break;
    case JERR_BAD_J_COLORSPACE:
    case JERR_BAD_IN_COLORSPACE:
      kind = K::kJpegUnsupportedColourSpace;
      break;
    default:
      break;
  }
  return JpegError::JpegFailure(kind);
}

}  // namespace picresize::imaging
