#include "job/output_plan.h"

#include <sys/stat.h>

#include <unordered_map>
#include <unordered_set>

#include "imaging/encode/whole_picture.h"
#include "imaging/picture_io.h"
#include "job/batch_engine.h"
#include "job/get_file_name.h"

namespace picresize::job {
namespace {

// The text from the last ".", letters folded: what a name's type is told by.
std::string ExtensionKey(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  std::string ext(dot == std::string_view::npos ? std::string_view() : name.substr(dot));
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}

}  // namespace

std::string RecordedSettings(const BatchJob& job) {
  std::string text = "size=" + std::to_string(imaging::CanvasWidth(job.W)) + "x" + std::to_string(job.H);
  text += job.target.Exact() ? " fit=exact" : job.target.keepAspect ? " fit=keep-aspect" : " fit=shrink";
  if (job.target.keepAspect && job.target.shrinkOnly) text += "+shrink";
  text += " type=" + job.save.picType;
  // The types whose encoder takes no quality; any other (JPEG, and lossy types to come) does.
  const std::string& type = job.save.picType;
  if (type != ".png" && type != ".gif" && type != ".bmp" && type != ".tiff") {
    text += " quality=" + std::to_string(job.save.quality);
  }
  if (job.save.lossless) text += " lossless";
  if (job.save.maxBytes != 0) text += " max-bytes=" + std::to_string(job.save.maxBytes);
  if (job.save.picType == ".tiff") {
    text += " depth=" + std::to_string(job.save.tiffColorDepth) + " compression=" +
            std::to_string(job.save.tiffCompression);
  }
  text += job.metadata == MetadataKeeping::kNone          ? " metadata=none"
          : job.metadata == MetadataKeeping::kNoLocation ? " metadata=no-location"
                                                          : " metadata=all";
  return text;
}

EarlierNames NamesFromRecord(const OutputRecord& record, const std::vector<std::string>& sources,
                             const std::vector<std::string>& paths, std::string_view extension,
                             const std::string& destination) {
  // Per source, its record lines by the extension of their name, the latest last.
  std::unordered_map<std::string, std::vector<std::size_t>> bySource;
  const std::vector<RecordLine>& lines = record.Latest();
  for (std::size_t i = 0; i < lines.size(); ++i) bySource[lines[i].source].push_back(i);

  EarlierNames earlier;
  earlier.kept.resize(paths.size());
  std::vector<bool> used(lines.size(), false);
  for (std::size_t entry = 0; entry < paths.size() && entry < sources.size(); ++entry) {
    const auto found = bySource.find(sources[entry]);
    if (found == bySource.end()) continue;
    const std::string wanted = ExtensionKey(extension.empty() ? GetFileName(paths[entry]) : std::string(extension));
    for (auto at = found->second.rbegin(); at != found->second.rend(); ++at) {
      if (used[*at] || ExtensionKey(lines[*at].output) != wanted) continue;
      used[*at] = true;
      earlier.kept[entry] = lines[*at].output;
      break;
    }
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (used[i]) continue;
    struct stat st {};
    if (record.MayExist(lines[i].output) && ::lstat(OutputPath(destination, lines[i].output).c_str(), &st) == 0) {
      earlier.reserved.push_back(lines[i].output);
    }
  }
  return earlier;
}

OutputPlan PlanOutput(const OutputRecord& record, const std::string& outputPath, std::string_view outputName,
                      const RecordLine& wanted, const PlanRules& rules) {
  struct stat st {};
  if (!record.MayExist(outputName) || ::lstat(outputPath.c_str(), &st) != 0) return {OutputAction::kWrite, {}};
  const RecordLine* line = record.LatestFor(outputName);
  const std::optional<FileStamp> stamp = StampOf(outputPath);
  // A run that was about to write it was killed before its line said what it wrote.
  if (line != nullptr && line->beingWritten) return {OutputAction::kReplace, {}};
  if (line != nullptr && stamp && *stamp == line->outputStamp) {
    if (rules.skipExisting && line->source == wanted.source && line->sourceStamp == wanted.sourceStamp &&
        line->settings == wanted.settings) {
      // Not synced: a crash can leave the recorded size and time over bytes never written.
      if (const auto size = imaging::WholePictureFileSize(outputPath, rules.picType)) {
        return {OutputAction::kSkip, *size};
      }
    }
    return {OutputAction::kReplace, {}};
  }
  // A recorded name whose file is empty or cut short is what a system crash leaves of an
  // output that was not synced (its size and time need not be the recorded ones): redone.
  // A whole picture there is another program's.
  if (line != nullptr && stamp && !imaging::WholePictureFileSize(outputPath, rules.picType)) {
    return {OutputAction::kReplace, {}};
  }
  if (rules.overwrite) return {OutputAction::kReplace, {}};
  return {OutputAction::kRefuse, {}};
}

}  // namespace picresize::job
