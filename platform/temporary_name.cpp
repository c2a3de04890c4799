/*
 * Builds a name from the process id and 64 random bits, and tells whether a given name has that
 * form. The check goes by spelling alone and looks neither at the disk nor at running processes.
 * Each function spells the format out for itself, so a change to one must be made in the other.
 */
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

bool IsTemporaryName(std::string_view name) {
  constexpr std::string_view kHead = ".picresize-";
  constexpr std::string_view kTail = ".tmp";
  constexpr std::size_t kRandomDigits = 16;
  if (!name.starts_with(kHead) || !name.ends_with(kTail)) return false;
  name.remove_prefix(kHead.size());
  name.remove_suffix(kTail.size());
  const std::size_t dash = name.find('-');
  // The first dash splits what is left: in 123-00000000000000ff it is at 3, and 20 - 3 - 1 = 16.
  if (dash == 0 || dash == std::string_view::npos || name.size() - dash - 1 != kRandomDigits) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool ok = i < dash ? (c >= '0' && c <= '9')
                    : i == dash ? true
                                : ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    if (!ok) return false;
  }
  return true;
}

}  // namespace picresize
