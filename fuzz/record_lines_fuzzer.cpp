// The record of picresize-batch's outputs read from any bytes (a damaged or foreign file of
// that name): never a crash, and every line it accepts reads back the same once written again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "job/output_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const picresize::job::RecordLine& line : picresize::job::ParseRecord(bytes)) {
    const auto again = picresize::job::ParseRecord(picresize::job::FormatRecordLine(line));
    if (again.size() != 1 || !(again.front() == line)) std::abort();
  }
  return 0;
}
