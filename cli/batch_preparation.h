// Everything between the command line and the batch, with the window's own checks.
//
// In the window's order: the settings check (the size texts, both folders given), the
// pictures (discovery of the source folder, or the list), the check that the list is not
// empty, then the destination check. A refusal is the one message to show, the window's
// text where the window has one, with its code; nothing has been written. Any thread; the caller owns
// the folder service.
#pragma once

#include <QString>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/cli_options.h"
#include "job/batch_engine.h"
#include "job/discovery.h"
#include "platform/folder_service.h"

namespace picresize::cli {

struct PreparedBatch {
  job::BatchJob job;
  // The list for the output names; job.share names this run's part of it. A shard that
  // gets no entry at all has an empty share and `nothingToDo` set (an empty share would
  // mean the whole list to the engine).
  bool nothingToDo = false;
  // Sub folders whose pictures discovery could not list: the run cannot be all done.
  std::size_t unreadableFolders = 0;
};

// The one message to show, and its stable code for --json.
struct Refusal {
  std::string_view code;
  QString message;
};

// A refusal of the checks that the window shares: its code, and its words in `language`.
Refusal RefusalOf(const Failure& reason, Language language);

using Preparation = std::variant<PreparedBatch, Refusal>;

// `unreadableFolders` gets the sub folders that discovery could not read, whether or not
// the batch is then refused: the user is told of them either way. A refusal is worded in
// the language of `texts`.
// `otherPictureNames` gets how many files of the folder were left out though their
// extension names a picture type that --ext could list.
Preparation PrepareBatch(const CliOptions& options, FolderService& folders,
                         std::vector<job::UnreadableFolder>& unreadableFolders, const CliTexts& texts,
                         std::size_t& otherPictureNames);

}  // namespace picresize::cli
