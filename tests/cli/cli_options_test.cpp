// The command line read into a run's options: good lines give the options, bad ones the
// usage error and status 2, --help and --version their text on standard output.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <string>
#include <vector>

#include "cli/cli_options.h"

namespace picresize::cli {
namespace {

using Args = std::vector<std::string>;

// The Chinese texts come from the embedded translation, the English ones from the code. Made
// on first use: the translation is registered by a static initializer.
const CliTexts& Texts(Language language) {
  // Both sets of texts are built on the first call, whichever language is asked for, and they live
  // until the program ends, so the reference handed back stays valid for the whole test run.
  static const CliTexts chinese(Language::kChinese);
  static const CliTexts english(Language::kEnglish);
  return language == Language::kChinese ? chinese : english;
}

// Takes its arguments by value so that it can put the program's name in front, where a real
// command line has it; the rows of the tests leave that name out. The result is a variant:
// CliOptions when the run may go on, CliExit when the line already settles how the program ends.
// Chinese is the default language here, so a test of the English texts must ask for it.
ParsedCommandLine Parse(Args args, Language language = Language::kChinese) {
  args.insert(args.begin(), "picresize-batch");
  return ParseCommandLine(args, Texts(language));
}

// The expected options are written with designated initializers, so a field that a row does not
// name keeps the struct's own default. A row thus also checks that its line left the other
// compared fields alone.
struct GoodLine {
  Args args;
  CliOptions expected;
};

// Compares field by field, so that a failure names the option that went wrong and shows both
// values. Only the fields listed here are looked at: a field added to CliOptions is checked by the
// rows only once it has a line here.
void ExpectSame(const CliOptions& got, const CliOptions& want) {
  EXPECT_EQ(got.widthText, want.widthText);
  EXPECT_EQ(got.heightText, want.heightText);
  EXPECT_EQ(got.widthGiven, want.widthGiven);
  EXPECT_EQ(got.heightGiven, want.heightGiven);
  EXPECT_EQ(got.recursive, want.recursive);
  EXPECT_EQ(got.jobs, want.jobs);
  EXPECT_EQ(got.save.picType, want.save.picType);
  EXPECT_EQ(got.save.quality, want.save.quality);
  EXPECT_EQ(got.save.tiffColorDepth, want.save.tiffColorDepth);
  EXPECT_EQ(got.save.tiffCompression, want.save.tiffCompression);
  EXPECT_EQ(got.save.lossless, want.save.lossless);
  EXPECT_EQ(got.save.maxBytes, want.save.maxBytes);
  EXPECT_EQ(got.extensions, want.extensions);
  EXPECT_EQ(got.listFile, want.listFile);
  EXPECT_EQ(got.nulSeparated, want.nulSeparated);
  EXPECT_EQ(got.source, want.source);
  EXPECT_EQ(got.destination, want.destination);
  // The assertion ends this helper when just one side has a shard. Past it, a shard in `got` means
  // one in `want` too, and both can be dereferenced below. It does not end the calling test, which
  // goes on with its next row.
  ASSERT_EQ(got.shard.has_value(), want.shard.has_value());
  if (got.shard) {
    EXPECT_EQ(got.shard->k, want.shard->k);
    EXPECT_EQ(got.shard->n, want.shard->n);
  }
  EXPECT_EQ(got.json, want.json);
  EXPECT_EQ(got.quiet, want.quiet);
  EXPECT_EQ(got.failOnWarning, want.failOnWarning);
}

// The defaults 80, 24 and 6 are what a line without the matching option must give, so a row names
// only what it changes. The braces fill SaveSettings by position: type, quality, depth,
// compression. The two members after them, lossless and maxBytes, keep their own defaults; rows
// that set those write the whole list out. Reordering the struct would shift these values.
job::SaveSettings Save(std::string type, int quality = 80, int depth = 24, int compression = 6) {
  return {std::move(type), quality, depth, compression};
}

TEST(CliOptions, GoodLinesGiveTheirOptions) {
  // Some rows need their sums: 50K is 50 × 1024 = 51200, 2m is 2 × 1024 × 1024 = 2097152, 50KB is
  // 50 × 1000 = 50000. Of a repeated option the last one counts, so -W 10 -W 20 gives 20. With
  // --list the only operand is the save folder. The literal "sr\xff" "c" is in two pieces because
  // c is a hex digit and would otherwise be read as part of the escape.
  const std::vector<GoodLine> lines = {
      {{"src", "out"}, CliOptions{.source = "src", .destination = "out"}},
      // Size texts are kept as typed: the settings check reads them as the window does.
      {{"-W", " 300\t", "-H", "&H12C", "src", "out"},
       CliOptions{.widthText = " 300\t", .heightText = "&H12C", .widthGiven = true, .heightGiven = true,
                  .source = "src", .destination = "out"}},
      {{"--width=0.3", "--height", "-5", "src", "out"},
       CliOptions{.widthText = "0.3", .heightText = "-5", .widthGiven = true, .heightGiven = true, .source = "src",
                  .destination = "out"}},
      {{"-W", "10", "-W", "20", "src", "out"},
       CliOptions{.widthText = "20", .widthGiven = true, .source = "src", .destination = "out"}},
      {{"-H", "20", "src", "out"}, CliOptions{.heightText = "20", .heightGiven = true, .source = "src", .destination = "out"}},
      // --size gives both sides, or one: the other is not given.
      {{"--size", "1024x768", "src", "out"},
       CliOptions{.widthText = "1024", .heightText = "768", .widthGiven = true, .heightGiven = true, .source = "src",
                  .destination = "out"}},
      {{"--size=1024.5X&H300", "src", "out"},
       CliOptions{.widthText = "1024.5", .heightText = "&H300", .widthGiven = true, .heightGiven = true,
                  .source = "src", .destination = "out"}},
      {{"--size", "1024x", "src", "out"},
       CliOptions{.widthText = "1024", .widthGiven = true, .source = "src", .destination = "out"}},
      {{"--size", "x768", "src", "out"},
       CliOptions{.heightText = "768", .heightGiven = true, .source = "src", .destination = "out"}},
      {{"-rq", "-j", "3", "src", "out", "--json"},
       CliOptions{.recursive = true, .jobs = 3, .source = "src", .destination = "out", .json = true, .quiet = true}},
      {{"--type", "png", "src", "out"}, CliOptions{.save = Save(".png"), .source = "src", .destination = "out"}},
      {{"--type=.tiff", "--tiff-depth", "8", "--tiff-compression", "2", "src", "out"},
       CliOptions{.save = Save(".tiff", 80, 8, 2), .source = "src", .destination = "out"}},
      {{"--quality", "0", "src", "out"}, CliOptions{.save = Save(".jpg", 0), .source = "src", .destination = "out"}},
      {{"--quality", "100", "--type", ".bmp", "src", "out"},
       CliOptions{.save = Save(".bmp", 100), .source = "src", .destination = "out"}},
      {{"--list", "-", "-0", "out"}, CliOptions{.listFile = "-", .nulSeparated = true, .destination = "out"}},
      {{"--type", "WEBP", "--lossless", "src", "out"},
       CliOptions{.save = {".webp", 80, 24, 6, true}, .source = "src", .destination = "out"}},
      // K and M count 1024s, KB and MB 1000s, as GNU's tools read them; a bare number bytes.
      {{"--max-bytes", "50K", "src", "out"},
       CliOptions{.save = {".jpg", 80, 24, 6, false, 51200}, .source = "src", .destination = "out"}},
      {{"--type", "avif", "--max-bytes=2m", "src", "out"},
       CliOptions{.save = {".avif", 80, 24, 6, false, 2097152}, .source = "src", .destination = "out"}},
      {{"--type", "webp", "--max-bytes", "50KB", "src", "out"},
       CliOptions{.save = {".webp", 80, 24, 6, false, 50000}, .source = "src", .destination = "out"}},
      {{"--max-bytes", "1234", "src", "out"},
       CliOptions{.save = {".jpg", 80, 24, 6, false, 1234}, .source = "src", .destination = "out"}},
      // --ext: any case, the dot optional, each once.
      {{"--ext", "JPG,.heic,jpg,Webp", "src", "out"},
       CliOptions{.source = "src", .destination = "out", .extensions = {"jpg", "heic", "webp"}}},
      {{"--list=files.txt", "out"}, CliOptions{.listFile = "files.txt", .destination = "out"}},
      {{"--shard", "2/3", "src", "out"},
       CliOptions{.source = "src", .destination = "out", .shard = Shard{2, 3}}},
      {{"--fail-on", "error", "src", "out"}, CliOptions{.source = "src", .destination = "out", .failOnWarning = false}},
      {{"--fail-on=warning", "src", "out"}, CliOptions{.source = "src", .destination = "out"}},
      // After "--" a name that looks like an option is a folder.
      {{"--", "-r", "out"}, CliOptions{.source = "-r", .destination = "out"}},
      // Folders that are not valid UTF-8 come through byte for byte.
      {{"sr\xff" "c", "o\xc3(ut"}, CliOptions{.source = "sr\xff" "c", .destination = "o\xc3(ut"}},
      // An empty folder is the settings check's to refuse, with its own message.
      {{"", "out"}, CliOptions{.source = "", .destination = "out"}},
  };
  for (const GoodLine& line : lines) {
    // Puts the row's arguments into each failure message from here to the end of the pass, those
    // from ExpectSame included, whose own lines are the same for all rows.
    SCOPED_TRACE(testing::PrintToString(line.args));
    const ParsedCommandLine parsed = Parse(line.args);
    const auto* options = std::get_if<CliOptions>(&parsed);
    // The text after << is evaluated only when the assertion fails, that is when the variant holds
    // a CliExit. On a good line std::get<CliExit> would throw, so it must not be moved out of this
    // message.
    ASSERT_NE(options, nullptr) << std::get<CliExit>(parsed).err.toStdString();
    ExpectSame(*options, line.expected);
  }
}

// --type takes the usual names in any letter case, with or without the dot; the save type
// they stand for keeps the table's extension (.tiff for tif).
TEST(CliOptions, TheTypeTakesAnyCaseAndTheUsualAliases) {
  // The left column is what is typed, the right what must be stored. Two spellings fold into
  // another's extension: jpeg is stored as .jpg and tif as .tiff, so later code has one extension
  // to compare for each type.
  const struct {
    const char* type;
    const char* saveType;
  } cases[] = {
      {"jpg", ".jpg"},   {".jpg", ".jpg"},   {"JPG", ".jpg"},   {".JPG", ".jpg"},  {"jpeg", ".jpg"},
      {".JPEG", ".jpg"}, {"Jpeg", ".jpg"},   {"png", ".png"},   {"PNG", ".png"},   {".PNG", ".png"},
      {"gif", ".gif"},   {".Gif", ".gif"},   {"tif", ".tiff"},  {".TIF", ".tiff"}, {"tiff", ".tiff"},
      {".TIFF", ".tiff"}, {"bmp", ".bmp"},   {".BMP", ".bmp"},
  };
  for (const auto& c : cases) {
    const ParsedCommandLine parsed = Parse({"--type", c.type, "src", "out"});
    const auto* options = std::get_if<CliOptions>(&parsed);
    ASSERT_NE(options, nullptr) << c.type << ": " << std::get<CliExit>(parsed).err.toStdString();
    EXPECT_EQ(options->save.picType, c.saveType) << c.type;
  }
}

// Shared by the Chinese and the English test. Each adds its own language's program prefix and
// closing hint, so a row holds only the text between them, and may stop early when the rest of the
// message is not of interest.
struct BadLine {
  Args args;
  const char* message;  // the start of what standard error says after the program's name
};

TEST(CliOptions, BadLinesAreRefusedWithStatus2AndAMessage) {
  // --size is split at its first x, and the message quotes only the side at fault: 1024xx768
  // leaves x768 as the height, while 1024 with no x, or x with no side, is quoted whole.
  // Whole-number options are stricter than sizes: &H8 is refused for --tiff-depth and +80 for
  // --quality, though &H400 is a good width. A shard K/N needs K from 1 to N, so 0/3 and 4/3 both
  // fail. With --list one operand is enough, which makes the second of two the extra one.
  const std::vector<BadLine> lines = {
      {{}, "缺少图片文件夹和保存文件夹"},
      {{"src"}, "缺少保存文件夹"},
      {{"src", "out", "more"}, "多余的参数：“more”"},
      {{"--list", "l.txt"}, "缺少保存文件夹"},
      {{"--list", "l.txt", "src", "out"}, "多余的参数：“out”"},
      {{"--bogus", "src", "out"}, "无法识别的选项“--bogus”"},
      {{"-x", "src", "out"}, "无法识别的选项“-x”"},
      {{"src", "out", "-W"}, "选项“-W”需要一个值"},
      {{"--quiet=yes", "src", "out"}, "选项“--quiet”不带值"},
      {{"-j", "0", "src", "out"}, "--jobs 的值无效：“0”"},
      // Sizes are read whole or not at all: what the reading would skip or stop at is refused.
      {{"-W", "1,000", "src", "out"}, "--width 的值无效：“1,000”：须是一个数，别无其他，如 1024、1024.5、1e3 或 &H400"},
      {{"--size", "1,000x768", "src", "out"}, "--size 的值无效：“1,000”：须是一个数"},
      {{"--size", "1024x7 68", "src", "out"}, "--size 的值无效：“7 68”"},
      {{"--size", "1024", "src", "out"}, "--size 的值无效：“1024”"},
      {{"--size", "x", "src", "out"}, "--size 的值无效：“x”"},
      {{"--size", "1024xx768", "src", "out"}, "--size 的值无效：“x768”"},
      {{"--size", "1024x768", "-W", "10", "src", "out"}, "选项“--size”不能与“-W”或“-H”一起使用"},
      {{"-W", "1_000", "src", "out"}, "--width 的值无效：“1_000”"},
      {{"-W", "1,5", "src", "out"}, "--width 的值无效：“1,5”"},
      {{"-W", "50px", "src", "out"}, "--width 的值无效：“50px”"},
      {{"-W", "1 000", "src", "out"}, "--width 的值无效：“1 000”"},
      {{"-H", "3 0 0", "src", "out"}, "--height 的值无效：“3 0 0”"},
      {{"-H", "0x10", "src", "out"}, "--height 的值无效：“0x10”"},
      {{"-H", "1e", "src", "out"}, "--height 的值无效：“1e”"},
      {{"-H", "&H1G", "src", "out"}, "--height 的值无效：“&H1G”"},
      {{"-H", "４００", "src", "out"}, "--height 的值无效：“４００”"},
      {{"-j", " 3", "src", "out"}, "--jobs 的值无效：“ 3”"},
      {{"-j", "3.0", "src", "out"}, "--jobs 的值无效：“3.0”"},
      {{"--quality", "+80", "src", "out"}, "--quality 的值无效：“+80”"},
      {{"--quality", "8_0", "src", "out"}, "--quality 的值无效：“8_0”"},
      {{"--tiff-depth", "&H8", "src", "out"}, "--tiff-depth 的值无效：“&H8”"},
      {{"--shard", "1 /3", "src", "out"}, "--shard 的值无效：“1 /3”"},
      {{"--shard", "1/3.0", "src", "out"}, "--shard 的值无效：“1/3.0”"},
      {{"-j", "two", "src", "out"}, "--jobs 的值无效：“two”"},
      {{"-j", "-1", "src", "out"}, "--jobs 的值无效：“-1”"},
      {{"--type", ".heic", "src", "out"}, "不支持的保存类型：“.heic”"},
      {{"--lossless", "src", "out"}, "选项“--lossless”只能用于 WebP 输出"},
      {{"--max-bytes", "50X", "src", "out"}, "--max-bytes 的值无效：“50X”"},
      {{"--max-bytes", "0", "src", "out"}, "--max-bytes 的值无效：“0”"},
      {{"--max-bytes", "K", "src", "out"}, "--max-bytes 的值无效：“K”"},
      {{"--max-bytes", "2G", "src", "out"}, "--max-bytes 的值无效：“2G”"},
      {{"--type", "png", "--max-bytes", "50K", "src", "out"}, "选项“--max-bytes”只能用于 JPEG、有损 WebP 和 AVIF 输出"},
      {{"--type", "webp", "--lossless", "--max-bytes", "50K", "src", "out"},
       "选项“--max-bytes”只能用于 JPEG、有损 WebP 和 AVIF 输出"},
      {{"--ext", "jpg,", "src", "out"}, "--ext 的值无效：“jpg,”"},
      {{"--ext", "a/b", "src", "out"}, "--ext 的值无效：“a/b”"},
      {{"--ext", "png", "--list", "-", "out"}, "选项“--ext”不能与“--list”一起使用"},
      {{"--type", "..png", "src", "out"}, "不支持的保存类型：“..png”"},
      {{"--type", "jp g", "src", "out"}, "不支持的保存类型：“jp g”"},
      {{"--type", "", "src", "out"}, "不支持的保存类型：“”"},
      {{"--quality", "101", "src", "out"}, "--quality 的值无效：“101”"},
      {{"--quality", "8O", "src", "out"}, "--quality 的值无效：“8O”"},
      {{"--tiff-depth", "16", "src", "out"}, "--tiff-depth 的值无效：“16”"},
      {{"--tiff-compression", "7", "src", "out"}, "--tiff-compression 的值无效：“7”"},
      {{"--tiff-compression", "1", "src", "out"}, "--tiff-compression 的值无效：“1”"},
      {{"--shard", "0/3", "src", "out"}, "--shard 的值无效：“0/3”"},
      {{"--shard", "4/3", "src", "out"}, "--shard 的值无效：“4/3”"},
      {{"--shard", "3", "src", "out"}, "--shard 的值无效：“3”"},
      {{"--fail-on", "never", "src", "out"}, "--fail-on 的值无效：“never”"},
      {{"-0", "src", "out"}, "选项“-0”只能与“--list”一起使用"},
      {{"-r", "--list", "-", "out"}, "选项“-r”不能与“--list”一起使用"},
  };
  for (const BadLine& line : lines) {
    SCOPED_TRACE(testing::PrintToString(line.args));
    const ParsedCommandLine parsed = Parse(line.args);
    // A null pointer here means that the line was taken as good. The assertion then ends the whole
    // test, so the rows after it are not tried in that run.
    const auto* exit = std::get_if<CliExit>(&parsed);
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->status, kExitRefused);
    // A refused line writes nothing to standard output, so a program that reads the report from
    // there never finds an error text in it.
    EXPECT_TRUE(exit->out.isEmpty());
    // The Chinese message has a full-width colon after the program's name and no space, unlike the
    // English one. Only the start is compared, which lets a row leave out the advice that follows
    // the quoted value.
    EXPECT_TRUE(exit->err.startsWith(QStringLiteral("picresize-batch：") + QString::fromUtf8(line.message)))
        << exit->err.toStdString();
    // The hint must be the very end, its line break included. Text between the row's message and
    // the hint is not compared here.
    EXPECT_TRUE(exit->err.endsWith(QStringLiteral("请用“picresize-batch --help”查看更多信息。\n")))
        << exit->err.toStdString();
  }
}

TEST(CliOptions, InEnglishTheSameLinesAreRefusedInEnglish) {
  // A smaller choice than the Chinese rows: it is the wording that differs by language, so one or
  // two lines for a kind of message do, and the many bad values are left to the test above.
  const std::vector<BadLine> lines = {
      {{}, "missing the picture folder and the save folder"},
      {{"src", "out", "more"}, "extra operand 'more'"},
      {{"--bogus", "src", "out"}, "unrecognized option '--bogus'"},
      {{"src", "out", "-W"}, "option '-W' requires a value"},
      {{"--quiet=yes", "src", "out"}, "option '--quiet' takes no value"},
      {{"-j", "0", "src", "out"}, "invalid value for --jobs: '0'"},
      {{"--size", "30x", "-H", "4", "src", "out"}, "option '--size' cannot be used with '-W' or '-H'"},
      {{"--type", "heic", "src", "out"}, "unsupported save type: 'heic'"},
      {{"--type", "png", "--max-bytes", "50K", "src", "out"}, "option '--max-bytes' is for JPEG, lossy WebP and AVIF"},
      {{"--lossless", "src", "out"}, "option '--lossless' is for WebP output only"},
      {{"--ext", "png", "--list", "-", "out"}, "option '--ext' cannot be used with '--list'"},
      {{"-0", "src", "out"}, "option '-0' is only for '--list'"},
      {{"-r", "--list", "-", "out"}, "option '-r' cannot be used with '--list'"},
      {{"--keep-metadata", "--type", "gif", "src", "out"}, "option '--keep-metadata' is for JPEG, PNG, TIFF, WebP and AVIF output only"},
  };
  for (const BadLine& line : lines) {
    SCOPED_TRACE(testing::PrintToString(line.args));
    const ParsedCommandLine parsed = Parse(line.args, Language::kEnglish);
    const auto* exit = std::get_if<CliExit>(&parsed);
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->status, kExitRefused);
    // The code is a fixed word that does not change with the language, unlike the message beside
    // it. A line refused for its form has the code "usage"; a bad size has its side's own code, as
    // the end of this test shows.
    EXPECT_EQ(exit->code, "usage");
    EXPECT_TRUE(exit->err.startsWith(QStringLiteral("picresize-batch: ") + QString::fromUtf8(line.message)))
        << exit->err.toStdString();
    // The expected ending begins with a line break, so the hint must stand on a line of its own
    // after the message.
    EXPECT_TRUE(exit->err.endsWith(QStringLiteral("\nTry 'picresize-batch --help' for more information.\n")))
        << exit->err.toStdString();
  }
  // A size that is no one number: the code is its side's, as for a size out of range.
  const ParsedCommandLine size = Parse({"-H", "50px", "src", "out"}, Language::kEnglish);
  const auto* exit = std::get_if<CliExit>(&size);
  ASSERT_NE(exit, nullptr);
  EXPECT_EQ(exit->code, "bad-height");
  // Compared as far as the line break, so that the advice after the quoted value is checked in
  // full, which the short starts in the rows above do not reach.
  EXPECT_TRUE(exit->err.startsWith(QStringLiteral(
      "picresize-batch: invalid value for --height: '50px': it must be one number and nothing else, such as 1024, "
      "1024.5, 1e3 or &H400\n")))
      << exit->err.toStdString();
}

TEST(CliOptions, HelpAndVersionGoToStandardOutputWithStatus0) {
  // An empty `starts` marks a line that must be refused instead of answered. The other rows show
  // that --help and --version need no folders, so a missing operand is not reported in their
  // place, and that -h still counts after the operands.
  const struct {
    Args args;
    QString starts;
  } lines[] = {
      {{"--help"}, QStringLiteral("用法：picresize-batch [选项]...")},
      {{"-h", "--bogus-after-help-is-still-unknown-so-not-here"}, {}},
      {{"src", "out", "-h"}, QStringLiteral("用法：")},
      {{"--version"}, QStringLiteral("picresize-batch (picresize) ")},
  };
  for (const auto& line : lines) {
    SCOPED_TRACE(testing::PrintToString(line.args));
    const ParsedCommandLine parsed = Parse(line.args);
    const auto* exit = std::get_if<CliExit>(&parsed);
    ASSERT_NE(exit, nullptr);
    if (line.starts.isEmpty()) {  // an unknown option wins over --help, as in getopt tools
      // The start of the message is not looked at for this row; the status alone tells a refusal
      // from the help text.
      EXPECT_EQ(exit->status, kExitRefused);
      continue;
    }
    EXPECT_EQ(exit->status, kExitDone);
    // Nothing may go to standard error on these lines: help that was asked for is the program's
    // result, not a complaint.
    EXPECT_TRUE(exit->err.isEmpty());
    EXPECT_TRUE(exit->out.startsWith(line.starts)) << exit->out.toStdString();
  }
}

TEST(CliOptions, HelpNamesEveryOptionAndExitStatusInBothLanguages) {
  const QString chinese = HelpText(Texts(Language::kChinese));
  const QString english = HelpText(Texts(Language::kEnglish));
  EXPECT_TRUE(chinese.startsWith(QStringLiteral("用法：picresize-batch [选项]..."))) << chinese.toStdString();
  EXPECT_TRUE(english.startsWith(QStringLiteral("Usage: picresize-batch [OPTION]..."))) << english.toStdString();
  for (const QString& help : {chinese, english}) {
    // Besides the options the list has two things a user must find in the help: 130, the exit
    // status of a stopped run, and LC_MESSAGES, the variable that has a part in choosing the
    // language. These names are the same in both languages, so one list serves both texts.
    for (const char* option : {"--width", "--height", "--recursive", "--jobs", "--type", "--quality", "--tiff-depth",
                               "--tiff-compression", "--list", "--null", "--shard", "--json", "--fail-on", "--quiet",
                               "--keep-aspect", "--shrink-only", "--size", "--keep-metadata", "--skip-existing", "--help",
                               "--version", "130", "LC_MESSAGES"}) {
      EXPECT_TRUE(help.contains(QString::fromUtf8(option))) << option;
    }
  }
}

// Each manual page documents every option that the help of its language lists, as roff
// writes it (hyphens escaped), and says how the language is chosen.
TEST(CliOptions, EachManPageHasEveryOptionOfItsLanguagesHelp) {
  // The pages are read from the source tree, whose path the build passes in as a string literal
  // that joins with the rest. A page that is moved or renamed there fails at the open below.
  const struct {
    Language language;
    const char* page;
  } pages[] = {{Language::kEnglish, PICRESIZE_SOURCE_DIR "/man/picresize-batch.1"},
               {Language::kChinese, PICRESIZE_SOURCE_DIR "/man/zh_CN/picresize-batch.1"}};
  for (const auto& [language, page] : pages) {
    SCOPED_TRACE(page);
    QFile file(QString::fromUtf8(page));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString man = QString::fromUtf8(file.readAll());
    const QString help = HelpText(Texts(language));
    // The options are the help's lines that begin with a dash after their indent.
    const QRegularExpression optionLine(QStringLiteral("^ +((?:-[A-Za-z0-9], )?--[a-z-]+)"),
                                        QRegularExpression::MultilineOption);
    // Counts the help's option lines, not the names on them: a line with a short and a long form
    // adds one, though both of its names are looked up.
    int options = 0;
    for (auto it = optionLine.globalMatch(help); it.hasNext(); ++options) {
      // The capture stops before an option's value, and splitting it gives the names. A line that
      // begins "-j, --jobs" yields -j and --jobs; one with only a long form yields that alone.
      for (const QString& name : it.next().captured(1).split(QStringLiteral(", "))) {
        // On a macro line, the whole option: "\\-\\-list" must not be found in "\\-\\-list\\-file".
        const QString roff = QString(name).replace(u'-', QStringLiteral("\\-"));
        // Looks for a line with the macro .B or .BR on which the name is a whole word: at the
        // start or after a space, and followed by a space, =, [, a quote or the end of the line.
        // So --tiff-depth is sought as \-\-tiff\-depth. The escape is needed because an unescaped
        // \- in a pattern matches a bare hyphen, not the backslash that the page has in front of
        // it.
        const QRegularExpression used(QStringLiteral("^\\.BR? (.* )?") + QRegularExpression::escape(roff) +
                                          QStringLiteral("([ =\\[\"]|$)"),
                                      QRegularExpression::MultilineOption);
        EXPECT_TRUE(used.match(man).hasMatch()) << name.toStdString();
      }
    }
    // Without a fixed number a pattern that matched no line of the help would let the loop pass
    // with nothing checked. An option added to the help or taken from it changes this count, in
    // both languages alike.
    EXPECT_EQ(options, 26);
    EXPECT_TRUE(man.contains(QStringLiteral("LC_MESSAGES")));
    // Each page is in its own language: its section names say so.
    EXPECT_TRUE(man.contains(language == Language::kChinese ? QStringLiteral(".SH 选项") : QStringLiteral(".SH OPTIONS")));
  }
}

}  // namespace
}  // namespace picresize::cli
