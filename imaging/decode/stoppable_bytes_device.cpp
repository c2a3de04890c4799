/*
 * Copies reads straight from the caller's bytes at the device's position; the first stop latches,
 * so later reads fail without asking again.
 */
#include "imaging/decode/stoppable_bytes_device.h"

#include <algorithm>
#include <cstring>

#include "imaging/stop_asked.h"

namespace picresize::imaging {

StoppableBytesDevice::StoppableBytesDevice(const std::uint8_t* data, std::size_t size, const LoadOptions& options)
    : data_(data), size_(size), options_(options) {}

qint64 StoppableBytesDevice::readData(char* data, qint64 maxSize) {
  if (stopped_ || StopAsked(options_)) {
    stopped_ = true;
    setErrorString(QStringLiteral("stopped"));
    return -1;
  }
  const qint64 at = pos();
  // At the end a read gives 0, not a stop's -1. Past this test size_ - at cannot wrap: size 10,
  // position 8, 16 asked copies 2.
  if (at < 0 || static_cast<std::size_t>(at) >= size_ || maxSize <= 0) return 0;
  const std::size_t n = std::min(static_cast<std::size_t>(maxSize), size_ - static_cast<std::size_t>(at));
  std::memcpy(data, data_ + at, n);
  return static_cast<qint64>(n);
}

}  // namespace picresize::imaging
