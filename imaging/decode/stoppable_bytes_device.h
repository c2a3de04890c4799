// StoppableBytesDevice: a read-only QIODevice over bytes in memory whose reads fail once a
// stop is asked, so that a Qt image reader in the middle of a picture gives up at its next
// read instead of decoding to the end.
//
// Each read first calls the options' progress callback, then reads the abandon flag; once
// that is true the read fails (and every later one) and stopped() says so. The bytes and
// the options must outlive the device. One reader's thread.
#pragma once

#include <QIODevice>

#include <cstddef>
#include <cstdint>

#include "imaging/picture_io.h"

namespace picresize::imaging {

class StoppableBytesDevice : public QIODevice {
 public:
  StoppableBytesDevice(const std::uint8_t* data, std::size_t size, const LoadOptions& options);

  bool isSequential() const override { return false; }
  qint64 size() const override { return static_cast<qint64>(size_); }
  // Whether a read failed because a stop was asked.
  bool stopped() const { return stopped_; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  const LoadOptions& options_;
  bool stopped_ = false;
};

}  // namespace picresize::imaging
