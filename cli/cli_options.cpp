#include "cli/cli_options.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <array>
#include <tuple>

#include "cli/argument_text.h"
#include "job/numeric_reading.h"

#ifndef PICRESIZE_VERSION
#define PICRESIZE_VERSION "0"
#endif

namespace picresize::cli {
namespace {

// The names --type takes, any letter case, with or without the dot, and the save type of
// SavePic's table each stands for.
struct TypeName {
  const char* name;
  const char* saveType;
};
constexpr std::array<TypeName, 7> kTypeNames = {{{"jpg", ".jpg"},
                                                 {"jpeg", ".jpg"},
                                                 {"png", ".png"},
                                                 {"gif", ".gif"},
                                                 {"tif", ".tiff"},
                                                 {"tiff", ".tiff"},
                                                 {"bmp", ".bmp"}}};

std::optional<std::string> SaveTypeOf(const QString& text) {
  const QString name = (text.startsWith(u'.') ? text.mid(1) : text).toLower();
  for (const TypeName& t : kTypeNames) {
    if (name == QLatin1String(t.name)) return std::string(t.saveType);
  }
  return std::nullopt;
}
constexpr std::array<int, 5> kTiffDepths = {1, 4, 8, 24, 32};
constexpr std::array<int, 5> kTiffCompressions = {2, 3, 4, 5, 6};

QString Quoted(const QString& text) { return QStringLiteral("“") + text + QStringLiteral("”"); }

CliExit UsageError(const QString& message) {
  return {kExitRefused,
          {},
          ErrorLine(message) + QStringLiteral("请用“") + kProgramName + QStringLiteral(" --help”查看更多信息。\n"),
          WordsOf(FailureKind::kUsage).code,
          message};
}

// Whether --json is among the options, up to a "--" that ends them.
bool AsksForJson(const QStringList& args) {
  for (qsizetype i = 1; i < args.size(); ++i) {
    if (args.at(i) == QLatin1String("--")) return false;
    if (args.at(i) == QLatin1String("--json")) return true;
  }
  return false;
}

CliExit BadValue(const QString& option, const QString& value) {
  return UsageError(QStringLiteral("--") + option + QStringLiteral(" 的值无效：") + Quoted(value));
}

// A decimal integer of plain ASCII digits, no sign, no blanks.
std::optional<int> ReadInt(const QString& text, int least, int most) {
  if (text.isEmpty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (const QChar c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c.unicode() - u'0');
  }
  if (value < least || value > most) return std::nullopt;
  return value;
}

template <std::size_t N>
bool OneOf(const std::array<int, N>& allowed, int value) {
  for (const int a : allowed) {
    if (a == value) return true;
  }
  return false;
}

// Qt's parser explains its own errors in English; those a user meets are said here.
CliExit ParserError(const QCommandLineParser& parser) {
  if (!parser.unknownOptionNames().isEmpty()) {
    const QString name = parser.unknownOptionNames().constFirst();
    return UsageError(QStringLiteral("无法识别的选项") + Quoted((name.size() == 1 ? QStringLiteral("-")
                                                                                   : QStringLiteral("--")) +
                                                                 name));
  }
  const QString text = parser.errorText();
  const qsizetype open = text.indexOf(u'\'');
  const qsizetype close = text.lastIndexOf(u'\'');
  const QString option = open >= 0 && close > open ? text.mid(open + 1, close - open - 1) : QString();
  if (text.startsWith(QStringLiteral("Missing value")) && !option.isEmpty()) {
    return UsageError(QStringLiteral("选项") + Quoted(option) + QStringLiteral("需要一个值"));
  }
  if (text.startsWith(QStringLiteral("Unexpected value")) && !option.isEmpty()) {
    return UsageError(QStringLiteral("选项") + Quoted(option) + QStringLiteral("不带值"));
  }
  return UsageError(text);
}

// The options themselves; ParseCommandLine adds what a refusal needs besides.
ParsedCommandLine ParseArguments(const std::vector<std::string>& arguments);

}  // namespace

QString ErrorLine(const QString& message) { return kProgramName + QStringLiteral("：") + message + u'\n'; }

QString VersionText() {
  return kProgramName + QStringLiteral(" (picresize) ") + QStringLiteral(PICRESIZE_VERSION) + u'\n';
}

QString HelpText() {
  return QStringLiteral(
      "用法：picresize-batch [选项]... 图片文件夹 保存文件夹\n"
      "　或：picresize-batch [选项]... --list 列表文件 保存文件夹\n"
      "把图片文件夹中名字以 .jpg 结尾（不分大小写）的每张图片拉伸到同一宽度和高度\n"
      "（不保持比例），以原文件名保存到保存文件夹中，与 picresize 窗口的“处理图片”相同。\n"
      "默认每张图片都正好是宽度 × 高度：横向的照片会被压扁到默认的 300 × 400 中；\n"
      "要保持比例请用 --keep-aspect。\n"
      "\n"
      "  -W, --width=宽度            处理后图片宽度（像素，默认 300，可带小数）\n"
      "  -H, --height=高度           处理后图片高度（像素，默认 400）\n"
      "  -r, --recursive             包含子文件夹\n"
      "  -j, --jobs=N                同时处理 N 张图片（默认每个可用的处理器一张）\n"
      "      --type=类型             保存类型：.jpg（默认）、.png、.gif、.tiff、.bmp；\n"
      "                                不是 .jpg 时，输出文件换用该类型的扩展名；不分\n"
      "                                大小写，点可省略，jpeg 即 .jpg，tif 即 .tiff\n"
      "      --keep-aspect           保持每张图片（按方向转正后）的比例：取放得进\n"
      "                                宽度 × 高度的最大尺寸，每边至少 1 像素\n"
      "      --shrink-only           不放大：与 --keep-aspect 一起用时，已在宽度 ×\n"
      "                                高度之内的图片保持原尺寸；单独用时每边取图片\n"
      "                                与目标中较小的一个。图片仍会重新编码\n"
      "      --keep-metadata[=哪些]  在输出中保留原图的 EXIF、XMP、IPTC 和修改时间（只用于\n"
      "                                JPEG 输出）：all（默认）全部保留；no-location 不保留\n"
      "                                位置（GPS）。方向改为 1，尺寸改为输出的，缩略图去掉\n"
      "      --quality=Q             JPEG 质量，0 到 100（默认 80）\n"
      "      --tiff-depth=位数       TIFF 每像素位数：1、4、8、24（默认）、32\n"
      "      --tiff-compression=C    TIFF 压缩：2 LZW，3 CCITT3，4 CCITT4，5 RLE，\n"
      "                                6 不压缩（默认）\n"
      "      --list=文件             从文件读取图片路径，每行一个（行尾可为 CR LF）；\n"
      "                                “-”表示标准输入\n"
      "  -0, --null                  列表中的路径以 NUL 结尾（如 find -print0 的输出）\n"
      "      --shard=K/N             把列表分成 N 份，只处理第 K 份：第 K、K+N、K+2N…\n"
      "                                张；输出文件名按整个列表确定\n"
      "      --skip-existing         保存文件夹中已有该图片完整的输出文件时不再处理，\n"
      "                                算作成功，以便继续中断的处理（分片也一样）；\n"
      "                                不完整、空的或尺寸不符的文件重新处理\n"
      "      --json                  在标准输出上每张图片输出一行 JSON，最后一行是汇总\n"
      "      --fail-on=级别          warning（默认）：解码时有警告的图片算作错误；\n"
      "                                error：照常保存这样的图片，警告写入原因\n"
      "  -q, --quiet                 不显示进度、失败的图片和汇总\n"
      "  -h, --help                  显示此帮助信息并退出\n"
      "      --version               显示版本信息并退出\n"
      "\n"
      "宽度和高度的读法、检查和提示与窗口中的相同，但须整个是一个数（两端的空白除外）：\n"
      "“1,000”“1_000”“50px”这样的值会被拒绝，而不是读作前面的数字；超出范围时\n"
      "提示后附上保存类型可用的范围。其他数值选项只接受十进制整数。\n"
      "保存文件夹不能是图片所在的文件夹。\n"
      "同名的图片依次命名为“名字 (2).jpg”、“名字 (3).jpg”…；保存文件夹中已有的同名\n"
      "文件会被替换（与窗口相同），除非用 --skip-existing。先写入临时文件再改名，\n"
      "中断的处理不会留下不完整的文件。进度只在标准错误是终端时显示。\n"
      "\n"
      "退出状态：\n"
      "  0    每张图片都处理成功（--skip-existing 跳过的图片算作成功）\n"
      "  1    有图片处理失败\n"
      "  2    未开始处理（用法、设置或保存文件夹有误）\n"
      "  130  被 SIGINT、SIGTERM、SIGHUP 或 SIGQUIT 中止\n"
      "\n"
      "例如：\n"
      "  picresize-batch -r -W 1024 -H 768 ~/照片 /tmp/缩小\n"
      "  find 照片 -name '*.jpg' -print0 | picresize-batch --list - -0 /tmp/缩小\n"
      "\n"
      "详见 man picresize-batch。\n");
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  ParsedCommandLine parsed = ParseArguments(arguments);
  if (auto* exit = std::get_if<CliExit>(&parsed); exit && exit->status == kExitRefused) {
    QStringList args;
    for (const std::string& raw : arguments) args << ArgumentText(raw);
    exit->json = AsksForJson(args);
  }
  return parsed;
}

namespace {

ParsedCommandLine ParseArguments(const std::vector<std::string>& arguments) {
  QStringList args;
  bool optionsEnd = false;
  for (const std::string& raw : arguments) {
    // An option with an optional value, as GNU tools take one: given bare, it keeps all.
    const bool bare = !optionsEnd && raw == "--keep-metadata";
    args << (bare ? QStringLiteral("--keep-metadata=all") : ArgumentText(raw));
    optionsEnd = optionsEnd || raw == "--";
  }
  if (args.isEmpty()) args << kProgramName;

  QCommandLineParser parser;
  const QCommandLineOption width({QStringLiteral("W"), QStringLiteral("width")}, {}, QStringLiteral("W"));
  const QCommandLineOption height({QStringLiteral("H"), QStringLiteral("height")}, {}, QStringLiteral("H"));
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
  const QCommandLineOption json(QStringLiteral("json"));
  const QCommandLineOption failOn(QStringLiteral("fail-on"), {}, QStringLiteral("LEVEL"));
  const QCommandLineOption quiet(QStringList{QStringLiteral("q"), QStringLiteral("quiet")});
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
  const QCommandLineOption version(QStringLiteral("version"));
  parser.addOptions({width, height, recursive, jobs, type, quality, tiffDepth, tiffCompression, list, null,
                     shard, keepAspect, shrinkOnly, keepMetadata, skipExisting, json, failOn, quiet, help, version});

  if (!parser.parse(args)) return ParserError(parser);
  if (parser.isSet(help)) return CliExit{kExitDone, HelpText(), {}};
  if (parser.isSet(version)) return CliExit{kExitDone, VersionText(), {}};

  CliOptions options;
  // A repeated option counts with its last value, as with most tools.
  if (parser.isSet(width)) options.widthText = parser.values(width).constLast();
  if (parser.isSet(height)) options.heightText = parser.values(height).constLast();
  // Read as the window's boxes, but only as a whole: "-W 1,000" would read as 1.
  for (const auto& [text, name, kind] : {std::tuple{options.widthText, "width", FailureKind::kEnterWidth},
                                         std::tuple{options.heightText, "height", FailureKind::kEnterHeight}}) {
    if (job::IsWholeNumber(text)) continue;
    CliExit refused = UsageError(QStringLiteral("--") + QLatin1String(name) + QStringLiteral(" 的值无效：") + Quoted(text) +
                                 QStringLiteral("，须是一个完整的数，如 1024、1024.5 或 &H400"));
    refused.code = WordsOf(kind).code;
    return refused;
  }
  options.recursive = parser.isSet(recursive);
  options.json = parser.isSet(json);
  options.quiet = parser.isSet(quiet);
  options.target.keepAspect = parser.isSet(keepAspect);
  options.target.shrinkOnly = parser.isSet(shrinkOnly);
  options.skipExisting = parser.isSet(skipExisting);

  if (parser.isSet(jobs)) {
    const QString text = parser.values(jobs).constLast();
    const std::optional<int> n = ReadInt(text, 1, 65536);
    if (!n) return BadValue(QStringLiteral("jobs"), text);
    options.jobs = static_cast<unsigned>(*n);
  }
  if (parser.isSet(type)) {
    const QString text = parser.values(type).constLast();
    const std::optional<std::string> saveType = SaveTypeOf(text);
    if (!saveType) {
      return UsageError(QStringLiteral("不支持的保存类型：") + Quoted(text) +
                        QStringLiteral("（可用的类型：.jpg、.png、.gif、.tiff、.bmp，也可写作 jpeg、tif，不分大小写）"));
    }
    options.save.picType = *saveType;
  }
  if (parser.isSet(quality)) {
    const QString text = parser.values(quality).constLast();
    const std::optional<int> q = ReadInt(text, 0, 100);
    if (!q) return BadValue(QStringLiteral("quality"), text);
    options.save.quality = *q;
  }
  if (parser.isSet(tiffDepth)) {
    const QString text = parser.values(tiffDepth).constLast();
    const std::optional<int> d = ReadInt(text, 0, 64);
    if (!d || !OneOf(kTiffDepths, *d)) return BadValue(QStringLiteral("tiff-depth"), text);
    options.save.tiffColorDepth = *d;
  }
  if (parser.isSet(tiffCompression)) {
    const QString text = parser.values(tiffCompression).constLast();
    const std::optional<int> c = ReadInt(text, 0, 64);
    if (!c || !OneOf(kTiffCompressions, *c)) return BadValue(QStringLiteral("tiff-compression"), text);
    options.save.tiffCompression = *c;
  }
  if (parser.isSet(failOn)) {
    const QString text = parser.values(failOn).constLast();
    if (text == QLatin1String("warning")) {
      options.failOnWarning = true;
    } else if (text == QLatin1String("error")) {
      options.failOnWarning = false;
    } else {
      return BadValue(QStringLiteral("fail-on"), text);
    }
  }
  if (parser.isSet(keepMetadata)) {
    const QString text = parser.values(keepMetadata).constLast();
    if (text == QLatin1String("all")) {
      options.metadata = job::MetadataKeeping::kAll;
    } else if (text == QLatin1String("no-location")) {
      options.metadata = job::MetadataKeeping::kNoLocation;
    } else {
      return BadValue(QStringLiteral("keep-metadata"), text);
    }
    // Only the JPEG encoder writes them; a GIF or a BMP has no place for them at all.
    if (options.save.picType != ".jpg") {
      return UsageError(QStringLiteral("选项“--keep-metadata”只能用于 JPEG 输出（--type=.jpg）"));
    }
  }
  if (parser.isSet(shard)) {
    const QString text = parser.values(shard).constLast();
    options.shard = ParseShard(text);
    if (!options.shard) return BadValue(QStringLiteral("shard"), text);
  }

  if (parser.isSet(list)) {
    const QString file = parser.values(list).constLast();
    if (file.isEmpty()) return BadValue(QStringLiteral("list"), file);
    options.listFile = RawArgument(file);
  }
  if (options.listFile && options.recursive) {
    return UsageError(QStringLiteral("选项“-r”不能与“--list”一起使用：列表中的图片就是要处理的图片"));
  }
  options.nulSeparated = parser.isSet(null);
  if (options.nulSeparated && !options.listFile) {
    return UsageError(QStringLiteral("选项“-0”只能与“--list”一起使用"));
  }

  const QStringList folders = parser.positionalArguments();
  const qsizetype wanted = options.listFile ? 1 : 2;
  if (folders.size() < wanted) {
    return UsageError(folders.isEmpty() && wanted == 2 ? QStringLiteral("缺少图片文件夹和保存文件夹")
                                                       : QStringLiteral("缺少保存文件夹"));
  }
  if (folders.size() > wanted) {
    return UsageError(QStringLiteral("多余的参数：") + Quoted(folders.at(wanted)));
  }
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
