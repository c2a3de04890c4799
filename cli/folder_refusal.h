// The refusal of a folder named on the command line (PICTURE_FOLDER or SAVE_FOLDER) that
// could not be opened, with the reason, as GNU tools give it: "cannot open the folder: X:
// no such file or directory" ("not a folder", "permission denied", …), in the run's
// language, made here from the system error of the failed open. The window says only
// "无法打开文件夹：" and the path, as it always has. Pure function; any thread.
#pragma once

#include <QString>

#include "cli/batch_preparation.h"
#include "cli/cli_texts.h"

namespace picresize::cli {

// `shown`: the folder as the user gave it; `error`: the errno of opening it (0: unknown).
Refusal CannotOpenFolder(const QString& shown, int error, const CliTexts& texts);

}  // namespace picresize::cli
