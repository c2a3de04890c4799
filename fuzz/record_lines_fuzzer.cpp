// The record of picresize-batch's outputs read from any bytes (a damaged or foreign file of
// that name): never a crash, and every line it accepts reads back the same once written
// again. Each input is read twice: as it is, and with every line given its right CRC, so
// that the fields behind the check are fuzzed too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "job/output_record.h"

namespace {

void ReadBack(std::string_view bytes) {
  for (const picresize::job::RecordLine& line : picresize::job::ParseRecord(bytes)) {
    const auto again = picresize::job::ParseRecord(picresize::job::FormatRecordLine(line));
    if (again.size() != 1 || !(again.front() == line)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ReadBack(bytes);
  std::string signedLines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    const std::string_view line = bytes.substr(0, end);
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(picresize::job::RecordCrc32(line)));
    signedLines.append(line).append("\t").append(crc, 8).append("\n");
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  ReadBack(signedLines);
  return 0;
}
