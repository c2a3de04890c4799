#include "cli/batch_preparation.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "cli/argument_text.h"
#include "cli/folder_refusal.h"
#include "cli/path_list.h"
#include "imaging/limits.h"
#include "imaging/picture_io.h"
#include "job/destination_check.h"
#include "job/discovery.h"
#include "job/output_names.h"
#include "job/output_plan.h"
#include "job/output_record.h"
#include "job/settings_check.h"

namespace picresize::cli {
namespace {

// Whether the width or the height is left unbounded: with --keep-aspect or --shrink-only,
// a side that the command line did not give, when it gave the other.
bool WidthFree(const CliOptions& options) {
  return !options.target.Exact() && !options.widthGiven && options.heightGiven;
}
bool HeightFree(const CliOptions& options) {
  return !options.target.Exact() && !options.heightGiven && options.widthGiven;
}

job::SettingsTexts TextsOf(const CliOptions& options) {
  // With a list there is no source folder to choose; the list stands in for it. A free side
  // has nothing to check: one pixel stands in for it.
  const QString source = options.listFile ? ArgumentText(*options.listFile) : ArgumentText(options.source);
  return {source, ArgumentText(options.destination), WidthFree(options) ? QStringLiteral("1") : options.widthText,
          HeightFree(options) ? QStringLiteral("1") : options.heightText};
}

// The box's side for a free one: as large as the save type takes and the target's pixel
// limit leaves beside the given side, so that the proportions alone decide.
std::int32_t FreeSide(std::int64_t given, const std::string& saveType) {
  return static_cast<std::int32_t>(
      std::min(imaging::MaxSavedSide(saveType), job::kMaxTargetPixels / std::max<std::int64_t>(given, 1)));
}

}  // namespace

Refusal RefusalOf(const Failure& reason, Language language) {
  return {reason.code(), QString::fromStdString(reason.Text(language))};
}

namespace {

// The settings check's refusal; a refused side says, after the window's message, what the
// save type can take, since the window's message alone names no number.
Refusal SettingsRefusalOf(const Failure& reason, const std::string& saveType, const CliTexts& texts) {
  Refusal refusal = RefusalOf(reason, texts.language());
  const bool width = reason.kind == FailureKind::kEnterWidth;
  if (width || reason.kind == FailureKind::kEnterHeight) {
    refusal.message += (width ? texts(QT_TRANSLATE_NOOP("picresize-batch", " (%1 takes a width of 1 to %2 pixels)"))
                              : texts(QT_TRANSLATE_NOOP("picresize-batch", " (%1 takes a height of 1 to %2 pixels)")))
                           .arg(QString::fromStdString(saveType))
                           .arg(imaging::MaxSavedSide(saveType));
  }
  return refusal;
}

}  // namespace

Preparation PrepareBatch(const CliOptions& options, FolderService& folders,
                         std::vector<job::UnreadableFolder>& unreadableFolders, const CliTexts& words,
                         std::size_t& otherPictureNames) {
  const Language language = words.language();
  const job::SettingsTexts texts = TextsOf(options);
  // The sizes and folders first, with one picture standing in for the list: a mistyped
  // size is told at once, not after the walk of a large tree.
  job::SettingsCheck check = job::CheckSettings(texts, 1, options.save.picType);
  if (const auto* refusal = std::get_if<job::SettingsRefusal>(&check)) {
    return SettingsRefusalOf(refusal->reason, options.save.picType, words);
  }

  std::vector<std::string> paths;
  if (options.listFile) {
    Result<std::vector<std::string>> listed = ReadPathList(*options.listFile, options.nulSeparated);
    if (!listed) return Refusal{listed.failure().code(), QString::fromStdString(listed.failure().Text(language))};
    paths = std::move(listed.value());
  } else {
    Result<job::DiscoveredPictures> found =
        job::DetectPictureFiles(folders, options.source, options.recursive, options.extensions);
    if (!found) return CannotOpenFolder(ArgumentText(options.source), found.failure().systemError, words);
    paths = std::move(found.value().pictures);
    unreadableFolders = std::move(found.value().unreadableFolders);
    otherPictureNames = found.value().otherPictureNames;
  }

  check = job::CheckSettings(texts, static_cast<std::int64_t>(paths.size()), options.save.picType);
  if (const auto* refusal = std::get_if<job::SettingsRefusal>(&check)) {
    const bool emptyList = options.listFile && refusal->reason.kind == FailureKind::kNoPictures;
    return RefusalOf(emptyList ? Failure(FailureKind::kListEmpty) : refusal->reason, language);
  }
  const auto settings = std::get<job::BatchSettings>(check);

  if (const auto refusal = job::CheckDestination(folders, options.destination, options.source, paths,
                                                  !options.dryRun)) {
    if (refusal->reason.kind == FailureKind::kCannotOpenFolder) {
      return CannotOpenFolder(ArgumentText(options.destination), refusal->reason.systemError, words);
    }
    return RefusalOf(refusal->reason, language);
  }

  PreparedBatch prepared;
  job::BatchJob& job = prepared.job;
  if (options.shard) {
    job.share = ShardIndexes(paths.size(), *options.shard);
    prepared.nothingToDo = job.share.empty();
  }
  prepared.unreadableFolders = unreadableFolders.size();
  job.paths = std::move(paths);
  job.destination = options.destination;
  job.W = settings.W;
  job.H = settings.H;
  if (WidthFree(options)) job.W = FreeSide(job.H, options.save.picType);
  if (HeightFree(options)) job.H = FreeSide(imaging::CanvasWidth(job.W), options.save.picType);
  job.save = options.save;
  // A JPEG made from a HEIC or a PNG is named ".jpg"; a JPEG's own name is kept.
  job.typeExtension = true;
  job.failOnWarning = options.failOnWarning;
  job.target = options.target;
  job.metadata = options.metadata;
  job.skipExisting = options.skipExisting;
  job.overwrite = options.overwrite;

  // What earlier runs wrote here, and which picture made it: each picture keeps its name,
  // and only those files are replaced. A dry run makes no record.
  Result<std::unique_ptr<job::OutputRecord>> record = job::OutputRecord::Open(job.destination, !options.dryRun);
  if (!record) {
    return Refusal{record.failure().code(), QString::fromStdString(record.failure().Text(language))};
  }
  job.record = std::move(record.value());
  const std::string extension = job.typeExtension ? job.save.picType : std::string();
  std::vector<std::string> sources;
  sources.reserve(job.paths.size());
  for (const std::string& path : job.paths) sources.push_back(job::RecordedSourcePath(path));
  const job::EarlierNames earlier =
      job::NamesFromRecord(*job.record, sources, job.paths, extension, job.destination);
  job.outputs.reserve(job.paths.size());
  for (const std::string& name : job::OutputNames(job.paths, extension, earlier)) {
    job.outputs.push_back(job::OutputPath(job.destination, name));
  }
  return prepared;
}

}  // namespace picresize::cli
