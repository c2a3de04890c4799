// What picresize-batch does with each output, planned from its record (output_record.h):
// which name each picture keeps, whether an output is written, replaces a file, is skipped
// or must be left alone, and the settings that the record holds.
//
// A file of an output's name is picresize-batch's own when the record's last line for that
// name has the file's size and modification time: only then is it replaced (or, with
// --skip-existing, kept when that line was made from the same source, unchanged, with the
// same settings, and the file is whole: imaging/encode/whole_picture.h). A recorded name
// whose file is not a whole picture (what a crash leaves of an output that was not synced)
// is replaced too, and so is any file of a name whose last line says that a run was about
// to write it (that run was killed before its next line). Any other file of that name is left as it is unless the run overwrites. Plain functions over the record and
// the files' stamps; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/target_size.h"
#include "job/output_names.h"
#include "job/output_record.h"

namespace picresize::job {

struct BatchJob;

// The content-deciding settings of `job` as one text, for the record: the size, the fit,
// the save type and that type's parameters, the metadata kept.
std::string RecordedSettings(const BatchJob& job);

// The names that the record keeps for the listed pictures. `sources` are the listed paths
// as the record names them (RecordedSourcePath); `extension` the one the outputs take (empty:
// each picture's own). An entry keeps the name of the record's last line made from its source
// whose extension is the one its output takes now; each name goes to one entry (the first
// listed). The record's other names are reserved while a file of that name is in
// `destination`; a name whose file is gone is free again.
EarlierNames NamesFromRecord(const OutputRecord& record, const std::vector<std::string>& sources,
                             const std::vector<std::string>& paths, std::string_view extension,
                             const std::string& destination);

enum class OutputAction : std::uint8_t {
  kWrite,    // nothing of that name there
  kReplace,  // picresize-batch's own file, or any file when overwriting
  kSkip,     // the recorded output of this very source and settings, whole
  kRefuse,   // a file that picresize-batch did not write: left as it is
};

struct OutputPlan {
  OutputAction action = OutputAction::kWrite;
  imaging::PixelSize size{};  // of the file found, when skipped
};

struct PlanRules {
  bool skipExisting = false;
  bool overwrite = false;
  std::string_view picType;  // the whole-file check's save type
};

// The plan for the output at `outputPath`, named `outputName` in the record, to be made from
// `wanted.source` with `wanted.sourceStamp` and `wanted.settings` (its output stamp unused).
OutputPlan PlanOutput(const OutputRecord& record, const std::string& outputPath, std::string_view outputName,
                      const RecordLine& wanted, const PlanRules& rules);

}  // namespace picresize::job
