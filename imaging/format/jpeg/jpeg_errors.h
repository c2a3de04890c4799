// libjpeg error handling that cannot end the process: fatal errors, and the warnings that
// mean a picture cannot be shown in full, are thrown as JpegError; an allocation that fails
// is thrown as std::bad_alloc. They are caught inside imaging/ and never cross a layer. Any
// thread.
#pragma once

#include <stdexcept>
#include <string>

#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <jpeglib.h>

#include "platform/failure.h"

namespace picresize::imaging {

// What went wrong, as the failure it is: libjpeg's own errors and warnings are worded by
// their code (JpegFailure), never by libjpeg's English text, so that a fault has the same
// words whether it fails the picture or is kept as a warning. what() is the English text.
class JpegError : public std::runtime_error {
 public:
  explicit JpegError(FailureKind kind) : JpegError(JpegFailure(kind)) {}
  explicit JpegError(Failure failure)
      : std::runtime_error(failure.Text(Language::kEnglish)), failure_(std::move(failure)) {}
  const Failure& failure() const { return failure_; }

  // A JPEG failure of `kind`; kEndsEarly names its format.
  static Failure JpegFailure(FailureKind kind) {
    return Failure(kind, kind == FailureKind::kEndsEarly ? "JPEG" : "");
  }

 private:
  Failure failure_;
};

// A decode or encode given up because a stop was asked; not a fault of the file.
class JpegInterrupted : public JpegError {
 public:
  JpegInterrupted() : JpegError(FailureKind::kStoppedReading) {}
};

// An error manager that can let the warnings of lost data pass (data that ends early, a
// corrupt entropy segment), for a caller that keeps a picture as far as it decodes.
// Standard layout, libjpeg's part first: libjpeg sees only that part.
struct JpegErrorManager {
  jpeg_error_mgr mgr{};
  // When false (the default) such a warning throws, as with the plain manager below.
  bool keepDamaged = false;
  // libjpeg's code of the first such warning that passed; 0 when none did.
  int damageCode = 0;
};

// Fills `err` with libjpeg's defaults and our handlers; returns it for cinfo.err.
jpeg_error_mgr* ThrowingJpegErrors(jpeg_error_mgr& err);
jpeg_error_mgr* ThrowingJpegErrors(JpegErrorManager& errors);

// What libjpeg's error or warning `code` (its msg_code) means for the picture, as a failure
// of the table; none for 0.
Failure JpegCodeFailure(int code);

}  // namespace picresize::imaging
