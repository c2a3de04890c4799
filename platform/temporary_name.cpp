#include "platform/temporary_name.h"

#include <sys/random.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace picresize {

std::string TemporaryName() {
  std::uint64_t bits = 0;
  // Without the random bits (never seen on Linux) the name still differs by process; the
  // exclusive create catches a clash inside one.
  if (::getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits)) bits = 0;
  char name[64];
  std::snprintf(name, sizeof name, ".picresize-%ld-%016llx.tmp", static_cast<long>(::getpid()),
                static_cast<unsigned long long>(bits));
  return name;
}

}  // namespace picresize
