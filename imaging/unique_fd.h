// UniqueFd lives in platform/, where the folder service needs it too.
#pragma once

#include "platform/unique_fd.h"

namespace picresize::imaging {
using picresize::UniqueFd;
}  // namespace picresize::imaging
