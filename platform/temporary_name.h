// TemporaryName: a fresh name for a file that is written and then renamed into place.
//
// ".picresize-PID-RANDOM.tmp": hidden, and recognisable as ours by anyone who finds one that
// a killed process left behind (and by RemoveAbandonedTemporaries, temporary_lock.h). The
// process id and 64 random bits keep writers apart; the caller still creates the file
// exclusively and asks again on a clash. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace picresize {

std::string TemporaryName();

// Whether `name` (a file name, no folder) is one that TemporaryName gives.
bool IsTemporaryName(std::string_view name);

}  // namespace picresize
