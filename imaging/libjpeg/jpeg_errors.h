// libjpeg error handling that cannot end the process: fatal errors, and the warnings that
// mean a picture cannot be shown in full, are thrown as JpegError; an allocation that fails
// is thrown as std::bad_alloc. They are caught inside imaging/ and never cross a layer. Any
// thread.
#pragma once

#include <stdexcept>
#include <string>

#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <jpeglib.h>

namespace picresize::imaging {

class JpegError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A decode or encode given up because a stop was asked; not a fault of the file.
class JpegInterrupted : public JpegError {
 public:
  using JpegError::JpegError;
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

// What a warning of lost data means for the picture, in the window's wording; empty for 0.
std::string DamageWarning(int code);

}  // namespace picresize::imaging
