// libjpeg error handling that cannot end the process: fatal errors, and the warnings that
// mean a picture cannot be shown in full, are thrown as JpegError; an allocation that fails
// is thrown as std::bad_alloc. They are caught inside imaging/ and never cross a layer. Any
// thread.
#pragma once

#include <stdexcept>

#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <jpeglib.h>

namespace picresize::imaging {

class JpegError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Fills `err` with libjpeg's defaults and our handlers; returns it for cinfo.err.
jpeg_error_mgr* ThrowingJpegErrors(jpeg_error_mgr& err);

}  // namespace picresize::imaging
