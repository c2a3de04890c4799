/*
 * Turns the program's arguments into either a filled CliOptions or a CliExit holding the status
 * and text to end with. ParseCommandLine is the way in: it runs ParseArguments, which lets Qt's
 * parser split the arguments, then checks the values one option at a time and returns at the first
 * mistake. The small readers above it give an empty result for text they do not accept, and the
 * caller turns that into a refusal built by UsageError. The checks that depend on the save type
 * come after --type has been read, so the order of the blocks matters while the order on the
 * command line does not. Once the arguments are known to be refused, they are scanned again for
 * --json, because the parsed options are gone by then.
 */
#include "cli/cli_options.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QRegularExpression>
#include <QStringList>
#include <array>
#include <tuple>

#include "cli/argument_text.h"
#include "job/numeric_reading.h"
#include "job/picture_extensions.h"

#ifndef PICRESIZE_VERSION
// Used when the build does not define the version. The macro has to be a quoted string literal,
// since VersionText() passes it to QStringLiteral, which takes nothing else.
#define PICRESIZE_VERSION "0"
#endif

namespace picresize::cli {
namespace {

// The names --type takes, any letter case, with or without the dot, and the save type of
// SavePic's table each stands for.
struct TypeName {
  // Lower case and without the dot, because SaveTypeOf brings the user's text to that form before
  // it compares.
  const char* name;
  // With the dot, in the exact spelling that ParseArguments later compares with picType, as in the
  // checks of --lossless and --max-bytes.
  const char* saveType;
};
// The row count is part of the type: a new row needs a larger number, and a number too large would
// leave rows of null pointers at the end for SaveTypeOf to read.
constexpr std::array<TypeName, 9> kTypeNames = {{{"jpg", ".jpg"},
                                                 {"jpeg", ".jpg"},
                                                 {"png", ".png"},
                                                 {"gif", ".gif"},
                                                 {"tif", ".tiff"},
                                                 {"tiff", ".tiff"},
                                                 {"bmp", ".bmp"},
                                                 {"webp", ".webp"},
                                                 {"avif", ".avif"}}};

// Takes off at most one leading dot, then lowers the case: ".JPEG" becomes "jpeg" and gives
// ".jpg", while "..jpg" becomes ".jpg", matches no row and is refused. Empty text matches no row
// either.
std::optional<std::string> SaveTypeOf(const QString& text) {
  const QString name = (text.startsWith(u'.') ? text.mid(1) : text).toLower();
  for (const TypeName& t : kTypeNames) {
    if (name == QLatin1String(t.name)) return std::string(t.saveType);
  }
  return std::nullopt;
}
// A set with gaps, so a range check is not enough: 16 lies between 8 and 24 and is still refused.
// The help text lists the same values and has to change with this one.
constexpr std::array<int, 5> kTiffDepths = {1, 4, 8, 24, 32};
constexpr std::array<int, 5> kTiffCompressions = {2, 3, 4, 5, 6};

// Puts the user's own text in quotation marks of the message's language, so that blanks at its
// ends or an empty value can be seen in the error.
QString Quoted(const CliTexts& texts, const QString& text) {
  return texts.chinese() ? QStringLiteral("“") + text + QStringLiteral("”") : u'\'' + text + u'\'';
}

// The fields are filled by position, so their order must follow CliExit's. Nothing goes to the
// second one, the ordinary output; the third gets the full error line and the hint, and the last
// keeps the bare message without program name or line end. The code is the general one for usage;
// a caller with a more exact one replaces it afterwards, as the width and height check does.
CliExit UsageError(const CliTexts& texts, const QString& message) {
  return {kExitRefused,
          {},
          ErrorLine(texts.language(), message) +
              texts(QT_TRANSLATE_NOOP("picresize-batch", "Try 'picresize-batch --help' for more information.\n")),
          WordsOf(FailureKind::kUsage).code,
          message};
}

// Whether --json is among the options, up to a "--" that ends them.
bool AsksForJson(const QStringList& args) {
  // Entry 0 is the program name and is passed over; with an empty list the loop does not run and
  // the answer is false.
  for (qsizetype i = 1; i < args.size(); ++i) {
    // Tested before --json, since after "--" the same word is an operand, such as a folder of that
    // name.
    if (args.at(i) == QLatin1String("--")) return false;
    if (args.at(i) == QLatin1String("--json")) return true;
  }
  return false;
}

// Both texts go in with one call of arg(), which replaces the two places in a single pass. With
// two calls in a row, a value that itself holds "%1" would be taken for a place to fill.
CliExit BadValue(const CliTexts& texts, const QString& option, const QString& value) {
  return UsageError(texts, texts(QT_TRANSLATE_NOOP("picresize-batch", "invalid value for --%1: %2"))
                               .arg(option, Quoted(texts, value)));
}

// A byte count: whole decimal digits, then K or M (1024 and 1024², any letter case), KB or
// MB (1000 and 1000²), or nothing for bytes. At least 1, at most 1 GiB.
std::optional<std::uint64_t> ReadByteCount(const QString& text) {
  // Ends as the index of the first character that is not an ASCII digit, which is also the length
  // of the number: for "50K" it is 2, the value is 50 and the unit "K", which makes 51200.
  qsizetype digits = 0;
  while (digits < text.size() && text.at(digits) >= u'0' && text.at(digits) <= u'9') ++digits;
  // Ten digits are enough to write 1 GiB in bytes (1073741824), and few enough that the product
  // below cannot overflow: 9999999999 times 1024² is about 1.05e16, far below the 64-bit limit.
  // Leading zeros count as digits too.
  if (digits == 0 || digits > 10) return std::nullopt;
  std::uint64_t value = text.left(digits).toULongLong();
  const QString unit = text.mid(digits).toUpper();
  // The units differ by what they multiply with: "1M" is 1048576 and "1MB" is 1000000. Any other
  // rest, a blank included, refuses the whole text instead of being dropped.
  if (unit == QLatin1String("K")) value *= 1024;
  else if (unit == QLatin1String("M")) value *= 1024 * 1024;
  else if (unit == QLatin1String("KB")) value *= 1000;
  else if (unit == QLatin1String("MB")) value *= 1000 * 1000;
  else if (!unit.isEmpty()) return std::nullopt;
  // The bounds apply to the bytes after the unit, not to the number typed: "1024M" is exactly 1
  // GiB and passes, "1025M" is refused, and so is "0K".
  if (value < 1 || value > (std::uint64_t{1} << 30)) return std::nullopt;
  return value;
}

// A decimal integer of plain ASCII digits, no sign, no blanks.
std::optional<int> ReadInt(const QString& text, int least, int most) {
  // At most nine digits, so the sum below stays under 1000000000 and cannot overflow an int. The
  // length is what counts: "007" reads as 7, but ten characters are refused even if most are
  // zeros.
  if (text.isEmpty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (const QChar c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    // Shifts what was read one decimal place and adds the new digit: for "24", first 0 * 10 + 2 =
    // 2, then 2 * 10 + 4 = 24.
    value = value * 10 + (c.unicode() - u'0');
  }
  // Both bounds are allowed values themselves.
  if (value < least || value > most) return std::nullopt;
  return value;
}

// The length is a template parameter so that one function serves arrays of any size, without a
// count that could fall out of step.
template <std::size_t N>
bool OneOf(const std::array<int, N>& allowed, int value) {
  for (const int a : allowed) {
    if (a == value) return true;
  }
  return false;
}

// Qt's parser explains its own errors in English, untranslated; those a user meets are said here.
CliExit ParserError(const CliTexts& texts, const QCommandLineParser& parser) {
  // Several unknown options may be found at once; the first one is named and the rest are not
  // mentioned.
  if (!parser.unknownOptionNames().isEmpty()) {
    const QString name = parser.unknownOptionNames().constFirst();
    // Qt hands over the names without their dashes, so they are put back by length: "x" is shown
    // as '-x' and "colour" as '--colour'.
    const QString option = (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    return UsageError(texts, texts(QT_TRANSLATE_NOOP("picresize-batch", "unrecognized option %1"))
                                 .arg(Quoted(texts, option)));
  }
  const QString text = parser.errorText();
  // Qt's message names the option between single quotes. Taking the first and the last quote keeps
  // an option whole even if it contains a quote itself. If no pair is found, the option stays
  // empty and the two tests below do not match.
  const qsizetype open = text.indexOf(u'\'');
  const qsizetype close = text.lastIndexOf(u'\'');
  const QString option = open >= 0 && close > open ? text.mid(open + 1, close - open - 1) : QString();
  // Recognised by the start of Qt's English wording. Should that wording change, or arrive
  // translated, nothing breaks: the text falls through to the last line and is shown as Qt wrote
  // it.
  if (text.startsWith(QStringLiteral("Missing value")) && !option.isEmpty()) {
    return UsageError(texts, texts(QT_TRANSLATE_NOOP("picresize-batch", "option %1 requires a value"))
                                 .arg(Quoted(texts, option)));
  }
  if (text.startsWith(QStringLiteral("Unexpected value")) && !option.isEmpty()) {
    return UsageError(texts, texts(QT_TRANSLATE_NOOP("picresize-batch", "option %1 takes no value"))
                                 .arg(Quoted(texts, option)));
  }
  return UsageError(texts, text);
}

// The options themselves; ParseCommandLine adds what a refusal needs besides.
ParsedCommandLine ParseArguments(const std::vector<std::string>& arguments, const CliTexts& texts);

}  // namespace

// The Chinese form uses the full-width colon, which brings its own spacing, so no blank follows
// it. The line end is added here, and a message passed in should not carry one.
QString ErrorLine(Language language, const QString& message) {
  return kProgramName + (language == Language::kChinese ? QStringLiteral("：") : QStringLiteral(": ")) + message +
         u'\n';
}

QString VersionText() {
  return kProgramName + QStringLiteral(" (picresize) ") + QStringLiteral(PICRESIZE_VERSION) + u'\n';
}

// The adjacent literals join into one string that is marked for translation as a whole, so a
// change of any word changes the source text its translation is looked up by. Qt's generated help
// is not used, which means that a new option, default or limit in ParseArguments shows up here
// only if it is written in by hand.
QString HelpText(const CliTexts& texts) {
  return texts(QT_TRANSLATE_NOOP(
      "picresize-batch",
      "Usage: picresize-batch [OPTION]... PICTURE_FOLDER SAVE_FOLDER\n"
      "  or:  picresize-batch [OPTION]... --list LIST_FILE SAVE_FOLDER\n"
      "Stretch every picture in PICTURE_FOLDER whose name ends in .jpg (any letter\n"
      "case) to one width and height (proportions not kept) and save it under its own\n"
      "name in SAVE_FOLDER, as the picresize window's \"Process pictures\" button does.\n"
      "By default every picture is exactly WIDTH x HEIGHT: a landscape photo is\n"
      "squashed into the default 300 x 400; use --keep-aspect to keep proportions.\n"
      "\n"
      "  -W, --width=WIDTH           width of the resized pictures (pixels, default\n"
      "                                300)\n"
      "  -H, --height=HEIGHT         height of the resized pictures (pixels, default\n"
      "                                400)\n"
      "      --size=WIDTHxHEIGHT     both at once; WIDTHx or xHEIGHT gives one side\n"
      "  -r, --recursive             include sub folders\n"
      "  -j, --jobs=N                resize N pictures at once (default: one per\n"
      "                                available processor)\n"
      "      --type=TYPE             save type: .jpg (default), .png, .gif, .tiff,\n"
      "                                .bmp, .webp, .avif; other than .jpg, the output\n"
      "                                file takes that type's extension; any letter\n"
      "                                case, the dot may be left out, jpeg is .jpg,\n"
      "                                tif is .tiff\n"
      "      --keep-aspect           keep each picture's proportions (orientation\n"
      "                                applied): the largest size that fits within\n"
      "                                WIDTH x HEIGHT, each side at least 1 pixel\n"
      "      --shrink-only           never enlarge: with --keep-aspect, a picture\n"
      "                                already within WIDTH x HEIGHT keeps its size;\n"
      "                                alone, each side is the smaller of the\n"
      "                                picture's and the target's. The picture is\n"
      "                                still re-encoded\n"
      "      --keep-metadata[=WHICH] keep the source's EXIF, XMP, IPTC and\n"
      "                                modification time in the output (JPEG, PNG,\n"
      "                                TIFF, WebP and AVIF output only): all\n"
      "                                (default) keeps them all; no-location leaves\n"
      "                                out the location (GPS). The orientation\n"
      "                                becomes 1, the dimensions the output's, the\n"
      "                                thumbnail goes\n"
      "      --quality=Q             JPEG, WebP and AVIF quality, 0 to 100 (default\n"
      "                                80)\n"
      "      --lossless              lossless WebP (with --type=webp)\n"
      "      --max-bytes=SIZE        the highest quality up to that of --quality whose\n"
      "                                file has at most SIZE bytes, for each output\n"
      "                                (JPEG, lossy WebP, AVIF); 50K is 51200 bytes,\n"
      "                                2M is 2 MiB, 50KB 50000\n"
      "      --ext=LIST              the extensions that name a picture in\n"
      "                                PICTURE_FOLDER, such as jpg,jpeg,png,webp,heic\n"
      "                                (default jpg, as in the window)\n"
      "      --tiff-depth=BITS       TIFF bits per pixel: 1, 4, 8, 24 (default), 32\n"
      "      --tiff-compression=C    TIFF compression: 2 LZW, 3 CCITT3, 4 CCITT4,\n"
      "                                5 RLE, 6 none (default)\n"
      "      --list=FILE             read the picture paths from FILE, one a line\n"
      "                                (CR LF line ends too); \"-\" is standard input\n"
      "  -0, --null                  the list's paths end with NUL (as find -print0\n"
      "                                writes them)\n"
      "      --shard=K/N             split the list into N parts and do part K only:\n"
      "                                entries K, K+N, K+2N...; output names follow\n"
      "                                the whole list\n"
      "      --skip-existing         a picture whose output SAVE_FOLDER's record\n"
      "                                shows made from it, unchanged, with these\n"
      "                                settings, and whole, is not done again and\n"
      "                                counts as done, so that a stopped run\n"
      "                                continues (shards too)\n"
      "      --overwrite             also replace files that picresize-batch did not\n"
      "                                write\n"
      "      --dry-run               list what would be written, replaced, skipped\n"
      "                                and left alone; write nothing\n"
      "      --json                  one JSON line per picture on standard output, the\n"
      "                                summary last\n"
      "      --fail-on=LEVEL         warning (default): a picture decoded with a\n"
      "                                warning counts as an error; error: such a\n"
      "                                picture is saved as usual, with the warning as\n"
      "                                its reason\n"
      "  -q, --quiet                 show no progress, failed pictures or summary\n"
      "  -h, --help                  display this help and exit\n"
      "      --version               output version information and exit\n"
      "\n"
      "WIDTH and HEIGHT are each one number, read as the window reads its boxes: in\n"
      "decimals, with a fraction or an exponent if need be (1024, 1024.5, 1e3), or\n"
      "&H and hexadecimal digits, &O and octal ones (&H400); the number is rounded to\n"
      "whole pixels, a half to the even one (1024.5 is 1024). Blanks at either end\n"
      "aside, the value holds nothing else: \"1,000\", \"1_000\" or \"50px\" is refused,\n"
      "not read as the number it starts with. Each side is at least 1 pixel and at\n"
      "most what the save type takes (65500 for JPEG), WIDTH x HEIGHT at most\n"
      "100000000 pixels; a size out of range is told with the range of the save\n"
      "type. With --keep-aspect or --shrink-only a side that is not given is not\n"
      "bounded (-W 1024 --keep-aspect: 1024 wide and as high as the proportions make\n"
      "it, within those limits); without them it keeps its default. The other numeric\n"
      "options take decimal digits only, no sign, blank or fraction. SAVE_FOLDER\n"
      "cannot be the folder that holds the pictures.\n"
      "Pictures of the same name become \"name (2).jpg\", \"name (3).jpg\"...; a picture\n"
      "keeps the name it had in an earlier run. The record SAVE_FOLDER/.picresize-record\n"
      "says which picture made each output: only those files are replaced; another\n"
      "file of an output's name is left alone and its picture fails, unless\n"
      "--overwrite is given. Each output is written to a temporary file and then\n"
      "renamed, so a stopped run leaves no incomplete file. Progress shows only when\n"
      "standard error is a terminal. Messages are in Chinese under a zh_* locale\n"
      "(LC_ALL, LC_MESSAGES or LANG), in English otherwise; the JSON codes are the\n"
      "same in every language.\n"
      "\n"
      "Exit status:\n"
      "  0    every picture was done (those that --skip-existing skipped count too)\n"
      "  1    some picture failed\n"
      "  2    nothing was started (a mistake in the usage, settings or SAVE_FOLDER)\n"
      "  130  stopped by SIGINT, SIGTERM, SIGHUP or SIGQUIT\n"
      "\n"
      "Examples:\n"
      "  picresize-batch -r -W 1024 -H 768 ~/Pictures /tmp/small\n"
      "  find Pictures -name '*.jpg' -print0 | picresize-batch --list - -0 /tmp/small\n"
      "\n"
      "See man picresize-batch for more.\n"));
}

// Passes the result of ParseArguments on and changes it in one case: a refusal. The texts for
// --help and --version are also a CliExit but carry kExitDone, so they are left as they are.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments, const CliTexts& texts) {
  ParsedCommandLine parsed = ParseArguments(arguments, texts);
  // get_if gives null when the variant holds options, and the second test is then not reached.
  if (auto* exit = std::get_if<CliExit>(&parsed); exit && exit->status == kExitRefused) {
    QStringList args;
    for (const std::string& raw : arguments) args << ArgumentText(raw);
    // Read from the arguments themselves, because a refusal carries no CliOptions and parsing may
    // have stopped before --json was looked at. This lets a caller report the mistake in the form
    // that was asked for.
    exit->json = AsksForJson(args);
  }
  return parsed;
}

namespace {

// Reads everything in a fixed order: syntax, help and version, size, flags, values, then the rules
// between options, and the folders last. With several mistakes on one line, the first in this
// order is the one reported, whichever was typed first.
ParsedCommandLine ParseArguments(const std::vector<std::string>& arguments, const CliTexts& texts) {
  QStringList args;
  // Set once "--" has gone by. From there on "--keep-metadata" is an operand and must not be
  // rewritten.
  bool optionsEnd = false;
  for (const std::string& raw : arguments) {
    // An option with an optional value, as GNU tools take one: given bare, it keeps all.
    const bool bare = !optionsEnd && raw == "--keep-metadata";
    // The option is declared below with a value, so Qt would take the next argument for it:
    // "--keep-metadata photos small" would lose the folder "photos". Writing "=all" onto the bare
    // form prevents that.
    args << (bare ? QStringLiteral("--keep-metadata=all") : ArgumentText(raw));
    optionsEnd = optionsEnd || raw == "--";
  }
  // The parser takes entry 0 for the program name. With an empty vector one is supplied, and the
  // run ends in the ordinary message about the missing folders.
  if (args.isEmpty()) args << kProgramName;

  QCommandLineParser parser;
  // A value name that is not empty is what makes Qt expect a value after the option. The name
  // itself is not shown, since HelpText() is written by hand, and the description is left empty
  // for the same reason.
  const QCommandLineOption width({QStringLiteral("W"), QStringLiteral("width")}, {}, QStringLiteral("W"));
  const QCommandLineOption height({QStringLiteral("H"), QStringLiteral("height")}, {}, QStringLiteral("H"));
  const QCommandLineOption size(QStringLiteral("size"), {}, QStringLiteral("WxH"));
  // The list type is spelled out where the names are the sole argument: a bare pair of strings in
  // braces could also be read as a name and its description.
  const QCommandLineOption recursive(QStringList{QStringLiteral("r"), QStringLiteral("recursive")});
  const QCommandLineOption jobs({QStringLiteral("j"), QStringLiteral("jobs")}, {}, QStringLiteral("N"));
  const QCommandLineOption type(QStringLiteral("type"), {}, QStringLiteral("EXT"));
  const QCommandLineOption quality(QStringLiteral("quality"), {}, QStringLiteral("Q"));
  const QCommandLineOption tiffDepth(QStringLiteral("tiff-depth"), {}, QStringLiteral("D"));
  const QCommandLineOption tiffCompression(QStringLiteral("tiff-compression"), {}, QStringLiteral("C"));
  const QCommandLineOption list(QStringLiteral("list"), {}, QStringLiteral("FILE"));
  const QCommandLineOption null(QStringList{QStringLiteral("0"), QStringLiteral("null")});
  const QCommandLineOption shard(QStringLiteral("shard"), {}, QStringLiteral("K/N"));
  const QCommandLineOption keepAspect(QStringLiteral("keep-aspect"));
  const QCommandLineOption shrinkOnly(QStringLiteral("shrink-only"));
  const QCommandLineOption keepMetadata(QStringLiteral("keep-metadata"), {}, QStringLiteral("WHAT"));
  const QCommandLineOption skipExisting(QStringLiteral("skip-existing"));
  const QCommandLineOption overwrite(QStringLiteral("overwrite"));
  const QCommandLineOption dryRun(QStringLiteral("dry-run"));
  const QCommandLineOption json(QStringLiteral("json"));
  const QCommandLineOption failOn(QStringLiteral("fail-on"), {}, QStringLiteral("LEVEL"));
  const QCommandLineOption quiet(QStringList{QStringLiteral("q"), QStringLiteral("quiet")});
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
  const QCommandLineOption version(QStringLiteral("version"));
  parser.addOptions({width, height, recursive, jobs, type, quality, tiffDepth, tiffCompression, list, null,
                     shard, keepAspect, shrinkOnly, keepMetadata, skipExisting, json, failOn, quiet, help, version});
  parser.addOptions({overwrite, dryRun});
  parser.addOption(size);
  const QCommandLineOption lossless(QStringLiteral("lossless"));
  const QCommandLineOption maxBytes(QStringLiteral("max-bytes"), {}, QStringLiteral("SIZE"));
  const QCommandLineOption ext(QStringLiteral("ext"), {}, QStringLiteral("LIST"));
  parser.addOptions({lossless, maxBytes, ext});

  // parse() reports failure through its return value, where process() would print and end the
  // program itself. As this comes first, an unknown option is refused even next to --help.
  if (!parser.parse(args)) return ParserError(texts, parser);
  // Answered before any value or folder is checked, so "--help --jobs=abc" without folders still
  // prints the help. With both options given, help wins over the version.
  if (parser.isSet(help)) return CliExit{kExitDone, HelpText(texts), {}};
  if (parser.isSet(version)) return CliExit{kExitDone, VersionText(), {}};

  CliOptions options;
  // A repeated option counts with its last value, as with most tools.
  if (parser.isSet(size)) {
    // Refused in either order, so there is no question of which of the two would win.
    if (parser.isSet(width) || parser.isSet(height)) {
      return UsageError(texts, texts(QT_TRANSLATE_NOOP("picresize-batch",
                                                       "option '--size' cannot be used with '-W' or '-H'")));
    }
    // WIDTHxHEIGHT, WIDTHx or xHEIGHT; a side left out is not given.
    const QString text = parser.values(size).constLast();
    // Splits at the first x: in "1024x768" it is at 4, which gives "1024" and, from 5 on, "768".
    // "1024x" has nothing after it, so the height is not given; in "x768" the x is at 0 and the
    // width is not given.
    const qsizetype x = text.indexOf(QRegularExpression(QStringLiteral("[xX]")));
    // No x at all, or an x alone that gives neither side. Empty text has no x and ends here too.
    if (x < 0 || text.size() == 1) return BadValue(texts, QStringLiteral("size"), text);
    options.widthGiven = x > 0;
    options.heightGiven = x + 1 < text.size();
    if (options.widthGiven) options.widthText = text.left(x);
    if (options.heightGiven) options.heightText = text.mid(x + 1);
  } else {
    // Whether a side was given is kept apart from its text, because the text keeps its initial
    // value when the option is absent and could not tell the two cases apart.
    options.widthGiven = parser.isSet(width);
    options.heightGiven = parser.isSet(height);
    if (options.widthGiven) options.widthText = parser.values(width).constLast();
    if (options.heightGiven) options.heightText = parser.values(height).constLast();
  }
  // Read as the window's boxes, but only as a whole: "-W 1,000" would read as 1.
  for (const auto& [text, name, kind] : {std::tuple{options.widthText, "width", FailureKind::kEnterWidth},
                                         std::tuple{options.heightText, "height", FailureKind::kEnterHeight}}) {
    // A side that was not given goes through this test as well, with the text CliOptions starts
    // with, so those defaults must pass it too. The width comes first and is the one reported when
    // both are wrong. The permitted range is not tested here.
    if (job::IsWholeNumber(text)) continue;
    // With --size the message names that option, as the user typed it, but quotes just the side
    // that failed: "--size=10x5px" is reported for size with '5px'.
    CliExit refused = UsageError(
        texts, texts(QT_TRANSLATE_NOOP("picresize-batch",
                                       "invalid value for --%1: %2: it must be one number and nothing else, "
                                       "such as 1024, 1024.5, 1e3 or &H400"))
                   .arg(QLatin1String(parser.isSet(size) ? "size" : name), Quoted(texts, text)));
    // Replaces the general usage code with that of the side, so a reader of the JSON can tell
    // width from height even where the message says size.
    refused.code = WordsOf(kind).code;
    return refused;
  }
  options.recursive = parser.isSet(recursive);
  options.json = parser.isSet(json);
  options.quiet = parser.isSet(quiet);
  options.target.keepAspect = parser.isSet(keepAspect);
  options.target.shrinkOnly = parser.isSet(shrinkOnly);
  options.skipExisting = parser.isSet(skipExisting);
  options.overwrite = parser.isSet(overwrite);
  options.dryRun = parser.isSet(dryRun);

  if (parser.isSet(jobs)) {
    const QString text = parser.values(jobs).constLast();
    // Zero is refused like any other bad value; the number of workers is left to the program by
    // leaving the option out.
    const std::optional<int> n = ReadInt(text, 1, 65536);
    if (!n) return BadValue(texts, QStringLiteral("jobs"), text);
    options.jobs = static_cast<unsigned>(*n);
  }
  if (parser.isSet(type)) {
    const QString text = parser.values(type).constLast();
    const std::optional<std::string> saveType = SaveTypeOf(text);
    if (!saveType) {
      return UsageError(texts, texts(QT_TRANSLATE_NOOP("picresize-batch",
                                                       "unsupported save type: %1 (the types: .jpg, .png, .gif, "
                                                       ".tiff, .bmp, .webp, .avif, also written jpeg, tif, any "
                                                       "letter case)"))
                                   .arg(Quoted(texts, text)));
    }
    // Has to be set before the checks of --keep-metadata, --lossless and --max-bytes below, which
    // compare it. That is why "--lossless --type=webp" is accepted in either order.
    options.save.picType = *saveType;
  }
  if (parser.isSet(quality)) {
    const QString text = parser.values(quality).constLast();
    const std::optional<int> q = ReadInt(text, 0, 100);
    if (!q) return BadValue(texts, QStringLiteral("quality"), text);
    options.save.quality = *q;
  }
  if (parser.isSet(tiffDepth)) {
    const QString text = parser.values(tiffDepth).constLast();
    // The range here is a loose one that just turns the text into a number; kTiffDepths decides.
    // The test for an empty result has to stand first, as the value is read right after it.
    const std::optional<int> d = ReadInt(text, 0, 64);
    if (!d || !OneOf(kTiffDepths, *d)) return BadValue(texts, QStringLiteral("tiff-depth"), text);
    options.save.tiffColorDepth = *d;
  }
  if (parser.isSet(tiffCompression)) {
    const QString text = parser.values(tiffCompression).constLast();
    const std::optional<int> c = ReadInt(text, 0, 64);
    if (!c || !OneOf(kTiffCompressions, *c)) return BadValue(texts, QStringLiteral("tiff-compression"), text);
    options.save.tiffCompression = *c;
  }
  if (parser.isSet(failOn)) {
    const QString text = parser.values(failOn).constLast();
    // Compared letter by letter, so "Warning" is refused, unlike the names of --type, which take
    // any letter case.
    if (text == QLatin1String("warning")) {
      options.failOnWarning = true;
    } else if (text == QLatin1String("error")) {
      options.failOnWarning = false;
    } else {
      return BadValue(texts, QStringLiteral("fail-on"), text);
    }
  }
  if (parser.isSet(keepMetadata)) {
    const QString text = parser.values(keepMetadata).constLast();
    // The bare option arrives here as "all" too, after the rewriting above. An empty value, as in
    // "--keep-metadata=", is refused.
    if (text == QLatin1String("all")) {
      options.metadata = job::MetadataKeeping::kAll;
    } else if (text == QLatin1String("no-location")) {
      options.metadata = job::MetadataKeeping::kNoLocation;
    } else {
      return BadValue(texts, QStringLiteral("keep-metadata"), text);
    }
    // JPEG, PNG, TIFF, WebP and AVIF outputs hold them; a GIF or a BMP has no place for them at all.
    const std::string& t = options.save.picType;
    if (t != ".jpg" && t != ".png" && t != ".tiff" && t != ".webp" && t != ".avif") {
      return UsageError(texts, texts(QT_TRANSLATE_NOOP("picresize-batch",
                                                       "option '--keep-metadata' is for JPEG, PNG, TIFF, WebP "
                                                       "and AVIF output only (--type=.jpg, .png, .tiff, .webp, "
                                                       ".avif)")));
    }
  }
  // Stored before --max-bytes is looked at, whose check reads it.
  options.save.lossless = parser.isSet(lossless);
  if (options.save.lossless && options.save.picType != ".webp") {
    return UsageError(texts, texts(QT_TRANSLATE_NOOP("picresize-batch",
                                                     "option '--lossless' is for WebP output only (--type=.webp)")));
  }
  if (parser.isSet(maxBytes)) {
    const QString text = parser.values(maxBytes).constLast();
    const std::optional<std::uint64_t> bytes = ReadByteCount(text);
    if (!bytes) return BadValue(texts, QStringLiteral("max-bytes"), text);
    const std::string& t = options.save.picType;
    // The limit is met by choosing a quality, so the output must have one to lower. That rules out
    // lossless WebP as well as the types without a quality setting.
    if ((t != ".jpg" && t != ".webp" && t != ".avif") || options.save.lossless) {
      return UsageError(texts, texts(QT_TRANSLATE_NOOP("picresize-batch",
                                                       "option '--max-bytes' is for JPEG, lossy WebP and AVIF "
                                                       "output only (--type=.jpg, .webp, .avif)")));
    }
    options.save.maxBytes = *bytes;
  }
  if (parser.isSet(ext)) {
    const QString text = parser.values(ext).constLast();
    const std::optional<std::vector<std::string>> named = job::ReadExtensionList(text.toStdString());
    if (!named) return BadValue(texts, QStringLiteral("ext"), text);
    options.extensions = *named;
  }
  if (parser.isSet(shard)) {
    const QString text = parser.values(shard).constLast();
    // The optional is stored as it comes and tested afterwards; an empty one is not seen later as
    // "no shard", because the refusal returns at once.
    options.shard = ParseShard(text);
    if (!options.shard) return BadValue(texts, QStringLiteral("shard"), text);
  }

  if (parser.isSet(list)) {
    const QString file = parser.values(list).constLast();
    if (file.isEmpty()) return BadValue(texts, QStringLiteral("list"), file);
    // Paths go through RawArgument, back from the text the parser worked on, while the other
    // values are used as text. A "-" gets no special treatment here and is passed on like any file
    // name.
    options.listFile = RawArgument(file);
  }
  // An extension list that is not empty serves as the sign that --ext was given. The rules between
  // options stand after all the values so that both sides are known by now.
  if (options.listFile && !options.extensions.empty()) {
    return UsageError(texts, texts(QT_TRANSLATE_NOOP("picresize-batch",
                                                     "option '--ext' cannot be used with '--list': every picture "
                                                     "of the list is read by its content")));
  }
  if (options.listFile && options.recursive) {
    return UsageError(texts, texts(QT_TRANSLATE_NOOP("picresize-batch",
                                                     "option '-r' cannot be used with '--list': the pictures "
                                                     "of the list are the ones to do")));
  }
  options.nulSeparated = parser.isSet(null);
  // Without a list there are no entries for the separator to end, so the option is refused instead
  // of being ignored.
  if (options.nulSeparated && !options.listFile) {
    return UsageError(texts, texts(QT_TRANSLATE_NOOP("picresize-batch", "option '-0' is only for '--list'")));
  }

  const QStringList folders = parser.positionalArguments();
  // The list takes the place of the picture folder, which leaves the save folder as the one
  // operand.
  const qsizetype wanted = options.listFile ? 1 : 2;
  // Both folders are named as missing when two were wanted and none came. A single operand is
  // taken for the picture folder, so the message then asks for the save folder.
  if (folders.size() < wanted) {
    return UsageError(texts, folders.isEmpty() && wanted == 2
                                 ? texts(QT_TRANSLATE_NOOP("picresize-batch",
                                                           "missing the picture folder and the save folder"))
                                 : texts(QT_TRANSLATE_NOOP("picresize-batch", "missing the save folder")));
  }
  if (folders.size() > wanted) {
    // Index `wanted` is the first operand too many: with --list and the operands "a b" it is 'b'.
    // The size test above makes the access valid.
    return UsageError(texts, texts(QT_TRANSLATE_NOOP("picresize-batch", "extra operand %1"))
                                 .arg(Quoted(texts, folders.at(wanted))));
  }
  // The same position means different things: operand 0 is the save folder with a list and the
  // picture folder without one. In the list case `source` is not set here.
  if (options.listFile) {
    options.destination = RawArgument(folders.at(0));
  } else {
    options.source = RawArgument(folders.at(0));
    options.destination = RawArgument(folders.at(1));
  }
  return options;
}

}  // namespace

}  // namespace picresize::cli
