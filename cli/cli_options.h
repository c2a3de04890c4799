// The command line of picresize-batch, read into the settings of one run.
//
// ParseCommandLine() reads the raw arguments (program name first) with QCommandLineParser
// and either gives the run's options or says how the program ends at once: --help and
// --version (text for standard output, status 0), or a usage error (text for standard
// error, status 2). It checks the form of each value; the sizes are left to the settings
// check, as texts, exactly as the window's boxes are. Pure function; any thread.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/cli_texts.h"
#include "cli/shard.h"
#include "job/batch_engine.h"

namespace picresize::cli {

inline constexpr int kExitDone = 0;
inline constexpr int kExitSomeFailed = 1;
inline constexpr int kExitRefused = 2;
inline constexpr int kExitStopped = 130;

inline const QString kProgramName = QStringLiteral("picresize-batch");

struct CliOptions {
  QString widthText = QStringLiteral("300");   // as the window's width box reads it
  QString heightText = QStringLiteral("400");
  // Whether -W, -H or --size named the side: with --keep-aspect or --shrink-only a side that
  // none of them named is not bounded (as mogrify -resize 1024 bounds the width alone).
  bool widthGiven = false;
  bool heightGiven = false;
  bool recursive = false;
  unsigned jobs = 0;  // 0: one per core
  job::SaveSettings save{};
  std::optional<std::string> listFile{};  // raw bytes; "-" is standard input
  bool nulSeparated = false;
  std::string source{};  // raw bytes; empty with a list
  std::string destination{};
  std::optional<Shard> shard{};
  bool json = false;
  bool quiet = false;
  bool failOnWarning = true;
  imaging::TargetPolicy target{};  // exact W × H unless --keep-aspect or --shrink-only
  job::MetadataKeeping metadata = job::MetadataKeeping::kNone;  // --keep-metadata
  bool skipExisting = false;
  bool overwrite = false;  // also files that picresize-batch did not write
  bool dryRun = false;     // say what would be written, replaced and skipped; write nothing
  // --ext: the extensions (lower case, no dot) that name a picture in a folder; empty: the
  // window's ".jpg".
  std::vector<std::string> extensions{};
};

struct CliExit {
  int status = kExitDone;
  QString out;  // for standard output
  QString err;  // for standard error
  // A usage error: its code and message, for the JSON refusal when --json was among the
  // arguments (even where they could not be read as a whole).
  std::string_view code{};
  QString message{};
  bool json = false;
};

using ParsedCommandLine = std::variant<CliOptions, CliExit>;

// Every text it gives is in the language of `texts`.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments, const CliTexts& texts);

QString HelpText(const CliTexts& texts);
QString VersionText();

// "picresize-batch：" (in English "picresize-batch: ") and the message, one line.
QString ErrorLine(Language language, const QString& message);

}  // namespace picresize::cli
