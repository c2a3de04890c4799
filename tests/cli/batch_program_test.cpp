// picresize-batch end to end on small generated folders: exit statuses, what is written,
// the JSON lines, lists on standard input, types, shards, the progress line and a stop by
// either signal, during the batch or before it.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <tiffio.h>
#include <unistd.h>

#include "job/batch_engine.h"
#include "job/output_plan.h"
#include "job/output_record.h"
#include "tests/cli/program_run.h"
#include "imaging/picture_io.h"

namespace picresize {
namespace {

using testing::FinishRun;
using testing::JsonLines;
using testing::ProgramFolders;
using testing::Ran;

// Every third row is darkened, so an encoded picture carries some detail instead of one flat
// colour. The same arguments give the same pixels.
QImage Pattern(int width, int height, QColor colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  for (int y = 0; y < height; y += 3) {
    for (int x = 0; x < width; ++x) image.setPixelColor(x, y, colour.darker(140));
  }
  return image;
}

// How the child is set up before the program starts: `ignored` is a signal it inherits
// as ignored (0: none), `fileSizeLimit` its RLIMIT_FSIZE in bytes (0: none).
struct ChildSetup {
  int ignored = 0;
  testing::HeldOutput* heldOutput = nullptr;  // its standard output, when given
  rlim_t fileSizeLimit = 0;
  rlim_t addressSpaceLimit = 0;  // RLIMIT_AS in bytes (0: none), as ulimit -v sets it
};

class BatchProgram : public ProgramFolders {
 protected:

  // The format is named explicitly, so the content is JPEG whatever the letter case of the
  // extension. A failed save is an EXPECT, because ASSERT needs a function that returns void.
  QString Jpeg(const QString& rel, int width = 64, int height = 48, QColor colour = Qt::darkCyan) {
    const QString path = Place(rel);
    EXPECT_TRUE(Pattern(width, height, colour).save(path, "JPG", 90)) << path.toStdString();
    return path;
  }
  // The first three bytes are those of a real JPEG and the rest is text, so the entry looks like a
  // JPEG and then fails in decoding. That is what makes the reason a JPEG one with the code
  // corrupt.
  QString Garbage(const QString& rel) {
    const QString path = Place(rel);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xff\xd8\xff no picture here");
    return path;
  }
  // Creates the parent folders only, not the file, so a nested name such as deep/c.jpg can be
  // written straight afterwards.
  QString Place(const QString& rel) {
    const QString path = Src() + u'/' + rel;
    QDir().mkpath(QFileInfo(path).path());
    return path;
  }

  static QProcess* Start(QProcess& process, const QStringList& args, ChildSetup setup = {}) {
    // The stop signals start as they would from a terminal, however the tests were started
    // (a script's background job inherits SIGINT and SIGQUIT ignored).
    process.setChildProcessModifier([setup] {
      for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ}) std::signal(signal, SIG_DFL);
      if (setup.ignored != 0) std::signal(setup.ignored, SIG_IGN);
      if (setup.heldOutput != nullptr) setup.heldOutput->ToStandardOutput();
      if (setup.fileSizeLimit != 0) {
        const rlimit limit{setup.fileSizeLimit, setup.fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      if (setup.addressSpaceLimit != 0) {
        const rlimit limit{setup.addressSpaceLimit, setup.addressSpaceLimit};
        ::setrlimit(RLIMIT_AS, &limit);
      }
    });
    process.setProgram(QStringLiteral(PICRESIZE_BATCH_PROGRAM));
    process.setArguments(args);
    process.start();
    EXPECT_TRUE(process.waitForStarted());
    if (setup.heldOutput != nullptr) setup.heldOutput->Started();
    return &process;
  }

  // One complete run with default signals and no limits. Tests that must act while the program is
  // running use Start and drive the process themselves.
  static Ran Run(const QStringList& args, const QByteArray& input = {}) {
    QProcess process;
    Start(process, args);
    return FinishRun(process, input);
  }

  QStringList OutNames() const {
    return testing::FilesBesideRecord(Out());
  }
};

TEST_F(BatchProgram, EveryPictureDoneExitsWith0AndWritesEach) {
  Jpeg(QStringLiteral("a.jpg"));
  Jpeg(QStringLiteral("b.JPG"));
  Jpeg(QStringLiteral("deep/c.jpg"));
  const Ran ran = Run({QStringLiteral("-W"), QStringLiteral("30"), QStringLiteral("-H"), QStringLiteral("20"),
                       QStringLiteral("-r"), Src(), Out()});
  EXPECT_EQ(ran.status, 0) << ran.err.toStdString();
  // Without --json nothing goes to standard output; the summary checked below is on standard
  // error.
  EXPECT_TRUE(ran.out.isEmpty());
  EXPECT_EQ(OutNames(), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.JPG"), QStringLiteral("c.jpg")}));
  const QImage written(Out() + QStringLiteral("/c.jpg"));
  // The source is 64 by 48, a ratio of 4:3, and the result is 3:2. The two sizes are taken as
  // given, without keeping the proportions.
  EXPECT_EQ(written.size(), QSize(30, 20));
  EXPECT_TRUE(QString::fromUtf8(ran.err).contains(QStringLiteral("本次共处理 3 张图片，错误图片：0")));
}

TEST_F(BatchProgram, OneFailedEntryExitsWith1AndSaysWhy) {
  Jpeg(QStringLiteral("a.jpg"));
  const QString bad = Garbage(QStringLiteral("b.jpg"));
  Jpeg(QStringLiteral("c.jpg"));
  const Ran ran = Run({QStringLiteral("--json"), Src(), Out()});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(OutNames(), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("c.jpg")}));
  const std::vector<QJsonObject> lines = JsonLines(ran.out);
  // Three entries give three lines, in list order here, and the summary comes last as the fourth.
  ASSERT_EQ(lines.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    // The default of -1 keeps a missing index from passing as 0, which is the right answer for the
    // first line.
    EXPECT_EQ(lines[static_cast<std::size_t>(i)].value("index").toInt(-1), i);
    EXPECT_EQ(lines[static_cast<std::size_t>(i)].value("ok").toBool(), i != 1);
  }
  EXPECT_EQ(lines[1].value("source").toString(), bad);
  // Nothing was written for it: no output to point at.
  EXPECT_TRUE(lines[1].value("output").isNull());
  EXPECT_EQ(lines[1].value("reason").toString(), QStringLiteral("图片数据已损坏：JPEG 数据有误"));
  EXPECT_EQ(lines[1].value("code").toString(), QStringLiteral("corrupt"));
  EXPECT_EQ(lines[0].value("output").toString(), Out() + QStringLiteral("/a.jpg"));
  // An empty, null or absent reason all satisfy this comparison, because toString() gives an empty
  // string for each of them. The code below is held to null or absent.
  EXPECT_EQ(lines[0].value("reason").toString(), QString());
  EXPECT_TRUE(lines[0].value("code").isNull());
  EXPECT_TRUE(lines[3].value("summary").toBool());
  EXPECT_EQ(lines[3].value("done").toInt(), 2);
  EXPECT_EQ(lines[3].value("failed").toInt(), 1);
  const QString err = QString::fromUtf8(ran.err);
  // The text report must carry the same reason as the JSON line, so the expected text is built
  // from that line.
  EXPECT_TRUE(err.contains(QStringLiteral("picresize-batch：") + bad + QStringLiteral("：") +
                           lines[1].value("reason").toString()))
      << err.toStdString();
}

// A name with a line feed or an escape sequence stays on its one line of the report, quoted
// as bash reads it back; the JSON carries it exactly.
TEST_F(BatchProgram, TheTextReportQuotesNamesThatWouldBreakItsLine) {
  // The name holds a line feed and the start of a terminal control sequence. Printed raw, the
  // first would split the report line and the second would act on the terminal.
  const QString bad = Garbage(QStringLiteral("two\nlines\x1b[2J.jpg"));
  const Ran ran = Run({QStringLiteral("--json"), Src(), Out()});
  EXPECT_EQ(ran.status, 1);
  const QString err = QString::fromUtf8(ran.err);
  // An unquoted line feed in the name would make this 3.
  EXPECT_EQ(err.count(u'\n'), 2) << ran.err.toStdString();  // the failure and the summary
  EXPECT_FALSE(err.contains(QChar(0x1b)));
  // Inside bash's $'...' form the line feed is written \n and the escape byte 1b is written in
  // octal as \033. The reason follows outside the quotes, and the text is matched from the very
  // start of the output.
  EXPECT_TRUE(err.startsWith(QStringLiteral("picresize-batch：$'") + Src() +
                             QStringLiteral("/two\\nlines\\033[2J.jpg'：图片数据已损坏：JPEG 数据有误\n")))
      << ran.err.toStdString();
  const std::vector<QJsonObject> lines = JsonLines(ran.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].value("source").toString(), bad);
}

TEST_F(BatchProgram, RefusalsExitWith2AndWriteNothing) {
  Jpeg(QStringLiteral("a.jpg"));
  QDir(root_).mkpath(QStringLiteral("empty"));
  const QString empty = root_ + QStringLiteral("/empty");
  // A list whose picture lies in the destination, and one with nothing in it.
  const QString listed = root_ + QStringLiteral("/listed.txt");
  const QString blank = root_ + QStringLiteral("/blank.txt");
  {
    QFile list(listed);
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write((Src() + QStringLiteral("/a.jpg\n")).toUtf8());
    QFile none(blank);
    ASSERT_TRUE(none.open(QIODevice::WriteOnly));
    none.write("\n\n");
  }
  const struct {
    QStringList args;
    QString message;
    const char* code;
  } rows[] = {
      // A size the reading would stop at or skip in is refused as the option's value.
      {{QStringLiteral("-W"), QStringLiteral("abc"), Src(), Out()}, QStringLiteral("--width 的值无效：“abc”"), "bad-width"},
      {{QStringLiteral("-W"), QStringLiteral("1,000"), Src(), Out()}, QStringLiteral("--width 的值无效：“1,000”"),
       "bad-width"},
      {{QStringLiteral("-H"), QStringLiteral("50px"), Src(), Out()}, QStringLiteral("--height 的值无效：“50px”"),
       "bad-height"},
      // A whole number the check refuses gives the window's message and the type's range.
      {{QStringLiteral("-W"), QStringLiteral("0"), Src(), Out()},
       QStringLiteral("请输入处理后图片宽度！（.jpg 的宽度可用 1 到 65500 像素）"), "bad-width"},
      {{QStringLiteral("-W"), QStringLiteral("99999"), Src(), Out()},
       QStringLiteral("请输入处理后图片宽度！（.jpg 的宽度可用 1 到 65500 像素）"), "bad-width"},
      {{QStringLiteral("--type"), QStringLiteral("png"), QStringLiteral("-H"), QStringLiteral("-3"), Src(), Out()},
       QStringLiteral("请输入处理后图片高度！（.png 的高度可用 1 到 65535 像素）"), "bad-height"},
      {{QStringLiteral("-W"), QStringLiteral("0.4"), Src(), Out()}, QStringLiteral("请输入处理后图片宽度！"), "bad-width"},
      {{QStringLiteral("-H"), QStringLiteral("0.5"), Src(), Out()}, QStringLiteral("请输入处理后图片高度！"), "bad-height"},
      // The last failing test's message, as in the window.
      {{QStringLiteral("-W"), QStringLiteral(""), QStringLiteral("-H"), QStringLiteral("0"), QString(), QString()},
       QStringLiteral("请输入处理后图片高度！"), "bad-height"},
      // What the save type cannot write is refused before any picture is decoded.
      {{QStringLiteral("-W"), QStringLiteral("65501"), Src(), Out()}, QStringLiteral("请输入处理后图片宽度！"), "bad-width"},
      {{QStringLiteral("-H"), QStringLiteral("65535"), QStringLiteral("-W"), QStringLiteral("1"), Src(), Out()},
       QStringLiteral("请输入处理后图片高度！"), "bad-height"},
      {{QStringLiteral("--type"), QStringLiteral("png"), QStringLiteral("-W"), QStringLiteral("65536"), Src(), Out()},
       QStringLiteral("请输入处理后图片宽度！"), "bad-width"},
      {{QStringLiteral("-W"), QStringLiteral("20000"), QStringLiteral("-H"), QStringLiteral("20000"), Src(), Out()},
       QStringLiteral("处理后图片不能超过 100,000,000 像素！"), "too-many-pixels"},
      {{QString(), Out()}, QStringLiteral("请选择图片文件夹！"), "no-source"},
      {{Src(), QString()}, QStringLiteral("请选择保存文件夹！"), "no-destination"},
      {{root_ + QStringLiteral("/gone"), Out()}, QStringLiteral("无法打开文件夹：") + root_ + QStringLiteral("/gone"), "cannot-open-folder"},
      {{empty, Out()}, QStringLiteral("文件夹中没有找到 .jpg 图片文件"), "no-pictures"},
      {{Src(), Src()}, QStringLiteral("保存文件夹不能是图片所在的文件夹！"), "destination-holds-pictures"},
      {{QStringLiteral("--list"), root_ + QStringLiteral("/no-list"), Out()}, QStringLiteral("无法读取列表文件："), "list-unreadable"},
      {{QStringLiteral("--list"), listed, Src()}, QStringLiteral("保存文件夹不能是图片所在的文件夹！"), "destination-holds-pictures"},
      {{QStringLiteral("--list"), blank, Out()}, QStringLiteral("列表中没有图片文件"), "no-pictures"},
      {{QStringLiteral("--type"), QStringLiteral("heic"), Src(), Out()}, QStringLiteral("不支持的保存类型："), "usage"},
      {{QStringLiteral("--jobs"), QStringLiteral("0"), Src(), Out()}, QStringLiteral("--jobs 的值无效"), "usage"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args.join(u' ').toStdString());
    const Ran ran = Run(row.args);
    EXPECT_EQ(ran.status, 2);
    EXPECT_TRUE(ran.out.isEmpty());
    EXPECT_TRUE(QString::fromUtf8(ran.err).startsWith(QStringLiteral("picresize-batch：") + row.message))
        << ran.err.toStdString();
    // With --json, one object says why, for a program that reads only the JSON.
    const Ran json = Run(QStringList{QStringLiteral("--json")} + row.args);
    EXPECT_EQ(json.status, 2);
    EXPECT_EQ(json.err, ran.err);
    const std::vector<QJsonObject> lines = JsonLines(json.out);
    ASSERT_EQ(lines.size(), 1u) << json.out.toStdString();
    EXPECT_TRUE(lines[0].value("refused").toBool());
    EXPECT_EQ(lines[0].value("code").toString(), QLatin1String(row.code));
    EXPECT_TRUE(lines[0].value("message").toString().startsWith(row.message));
    EXPECT_TRUE(QString::fromUtf8(ran.err).startsWith(QStringLiteral("picresize-batch：") +
                                                      lines[0].value("message").toString() + u'\n'));
    EXPECT_TRUE(OutNames().isEmpty());
  }
}

TEST_F(BatchProgram, AnotherTypeTakesItsExtensionAndNumbersCollisionsOnTheNewNames) {
  const QString a = Jpeg(QStringLiteral("c.jpg"));
  const QString b = Place(QStringLiteral("c.bmp"));
  ASSERT_TRUE(Pattern(20, 20, Qt::red).save(b, "BMP"));
  const QString c = Jpeg(QStringLiteral("d.Jpg"));
  const QByteArray list = (a + u'\n' + b + u'\n' + c + u'\n').toUtf8();

  const Ran asJpeg = Run({QStringLiteral("--list"), QStringLiteral("-"), Out()}, list);
  EXPECT_EQ(asJpeg.status, 0) << asJpeg.err.toStdString();
  // A JPEG made from the BMP is named ".jpg", numbered after the JPEG of that name.
  EXPECT_EQ(OutNames(), (QStringList{QStringLiteral("c (2).jpg"), QStringLiteral("c.jpg"), QStringLiteral("d.Jpg")}));
  for (const QString& name : OutNames()) QFile::remove(Out() + u'/' + name);

  const Ran asPng = Run({QStringLiteral("--type"), QStringLiteral("png"), QStringLiteral("--list"), QStringLiteral("-"),
                         QStringLiteral("--json"), Out()},
                        list);
  EXPECT_EQ(asPng.status, 0) << asPng.err.toStdString();
  EXPECT_EQ(OutNames(), (QStringList{QStringLiteral("c (2).png"), QStringLiteral("c.png"), QStringLiteral("d.png")}));
  for (const QString& name : OutNames()) {
    QFile file(Out() + u'/' + name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(8), QByteArray("\x89PNG\r\n\x1a\n", 8)) << name.toStdString();
  }
  const std::vector<QJsonObject> lines = JsonLines(asPng.out);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1].value("output").toString(), Out() + QStringLiteral("/c (2).png"));
}

// A list made on Windows (CR LF line ends) names its pictures without the carriage returns;
// the type's usual aliases in any case save as the table's type under its extension, and
// the JPEG type's aliases keep the picture's own name.
TEST_F(BatchProgram, ACrLfListAndTheTypesAliasesWork) {
  const QString a = Jpeg(QStringLiteral("one/a.jpg"));
  const QString b = Jpeg(QStringLiteral("two/b.Jpg"));
  // A carriage return left on a name would make it a path that does not exist, and the run would
  // then end with status 1 instead of 0.
  const QByteArray list = (a + QStringLiteral("\r\n") + b + QStringLiteral("\r\n")).toUtf8();
  // A null type means that no --type option is passed at all. Its row must give the same names as
  // the JPEG aliases, so b.Jpg keeps its mixed case, while the other types write their own
  // extension in lower case.
  const struct {
    const char* type;
    QStringList names;
  } rows[] = {
      {nullptr, {QStringLiteral("a.jpg"), QStringLiteral("b.Jpg")}},
      {"JPEG", {QStringLiteral("a.jpg"), QStringLiteral("b.Jpg")}},
      {".JPG", {QStringLiteral("a.jpg"), QStringLiteral("b.Jpg")}},
      {"tif", {QStringLiteral("a.tiff"), QStringLiteral("b.tiff")}},
      {".PNG", {QStringLiteral("a.png"), QStringLiteral("b.png")}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.type ? row.type : "no type");
    for (const QString& name : OutNames()) QFile::remove(Out() + u'/' + name);
    QStringList args{QStringLiteral("--list"), QStringLiteral("-"), Out()};
    if (row.type) args = QStringList{QStringLiteral("--type"), QString::fromLatin1(row.type)} + args;
    const Ran ran = Run(args, list);
    EXPECT_EQ(ran.status, 0) << ran.err.toStdString();
    EXPECT_EQ(OutNames(), row.names);
  }
}

TEST_F(BatchProgram, ANulListOnStandardInputKeepsOddNamesWhole) {
  const QString newline = Jpeg(QStringLiteral("new\nline.jpg"));
  Jpeg(QStringLiteral("plain.jpg"));
  // A name that is not UTF-8, made through the raw bytes.
  const std::string rawName = (Src() + QStringLiteral("/caf")).toStdString() + "\xE9.jpg";
  {
    // The picture is saved under a plain name first and then renamed through the C call, which
    // takes the bytes as they are.
    const QString staged = Jpeg(QStringLiteral("staged.jpg"));
    ASSERT_EQ(::rename(staged.toStdString().c_str(), rawName.c_str()), 0);
  }
  // Each name is followed by a NUL, the last one too. The line feed inside the first name is then
  // ordinary data, where a list split by lines would break it in two.
  QByteArray list = newline.toUtf8();
  list.append('\0');
  list.append(QByteArray::fromStdString(rawName));
  list.append('\0');

  const Ran ran = Run({QStringLiteral("--list"), QStringLiteral("-"), QStringLiteral("-0"), QStringLiteral("--json"),
                       QStringLiteral("-W"), QStringLiteral("10"), QStringLiteral("-H"), QStringLiteral("10"), Out()},
                      list);
  EXPECT_EQ(ran.status, 0) << ran.err.toStdString();
  const std::vector<QJsonObject> lines = JsonLines(ran.out);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].value("source").toString(), newline);
  // A name that is valid UTF-8 goes out as plain text only. The base64 field appears for a name
  // that JSON text could not hold exactly, and it carries the raw bytes.
  EXPECT_FALSE(lines[0].contains("source_base64"));
  EXPECT_EQ(QByteArray::fromBase64(lines[1].value("source_base64").toString().toLatin1()).toStdString(), rawName);
  const std::string rawOutput = Out().toStdString() + "/caf\xE9.jpg";
  EXPECT_EQ(QByteArray::fromBase64(lines[1].value("output_base64").toString().toLatin1()).toStdString(), rawOutput);
  // The file is opened through the same raw bytes, so this shows that the name on disk was kept as
  // well as the name in the report.
  EXPECT_TRUE(std::ifstream(rawOutput).good());
  EXPECT_TRUE(QFileInfo::exists(Out() + QStringLiteral("/new\nline.jpg")));
  EXPECT_EQ(lines[2].value("listed").toInt(), 2);  // plain.jpg was not in the list
}

TEST_F(BatchProgram, AShardHandlesItsShareUnderTheWholeListsNames) {
  // Discovery's order: a.jpg, b.jpg, c.jpg, then sub/a.jpg, whose name collides with a.jpg's.
  Jpeg(QStringLiteral("a.jpg"));
  // Shard k of n takes every nth entry, starting at position k counted from 1. With four entries,
  // 2/3 gets index 1, which is b.jpg, and 1/3 gets indexes 0 and 3, which are a.jpg and sub/a.jpg.
  Jpeg(QStringLiteral("b.jpg"));
  Jpeg(QStringLiteral("c.jpg"));
  Jpeg(QStringLiteral("sub/a.jpg"));
  const Ran second = Run({QStringLiteral("-r"), QStringLiteral("--shard"), QStringLiteral("2/3"), QStringLiteral("--json"), Src(), Out()});
  EXPECT_EQ(second.status, 0) << second.err.toStdString();
  EXPECT_EQ(OutNames(), (QStringList{QStringLiteral("b.jpg")}));
  const Ran first = Run({QStringLiteral("-r"), QStringLiteral("--shard"), QStringLiteral("1/3"), QStringLiteral("--json"), Src(), Out()});
  EXPECT_EQ(first.status, 0) << first.err.toStdString();
  // The destination still holds b.jpg from the run before. The name "a (2).jpg" is the one the
  // whole list gives to sub/a.jpg.
  EXPECT_EQ(OutNames(), (QStringList{QStringLiteral("a (2).jpg"), QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}));
  const std::vector<QJsonObject> lines = JsonLines(first.out);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].value("index").toInt(), 0);
  // Indexes count in the whole list and not in the shard, so the reports of several shards can be
  // merged. In the same way listed is 4 while handled is 2.
  EXPECT_EQ(lines[1].value("index").toInt(), 3);
  EXPECT_EQ(lines[2].value("listed").toInt(), 4);
  EXPECT_EQ(lines[2].value("handled").toInt(), 2);
  // A shard beyond a short list has nothing to do and is done.
  const Ran none = Run({QStringLiteral("--shard"), QStringLiteral("5/5"), QStringLiteral("--json"), Src(), Out()});
  EXPECT_EQ(none.status, 0) << none.err.toStdString();
  const std::vector<QJsonObject> noLines = JsonLines(none.out);
  ASSERT_EQ(noLines.size(), 1u);
  // The default of -1 tells a reported 0 from a missing field.
  EXPECT_EQ(noLines[0].value("handled").toInt(-1), 0);
  EXPECT_EQ(OutNames().size(), 3);
}

TEST_F(BatchProgram, ACutOffJpegFailsByDefaultAndIsSavedWithFailOnError) {
  const QString whole = Jpeg(QStringLiteral("whole.jpg"), 160, 120);
  QFile source(whole);
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  const QByteArray bytes = source.readAll();
  QFile cut(Place(QStringLiteral("cut.jpg")));
  ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
  // Keeping the first two thirds leaves the start of the file intact and ends the data early, so a
  // decoder can still produce a picture with a warning.
  cut.write(bytes.left(bytes.size() * 2 / 3));
  // The file has to be closed here so that all its bytes are on disk before the program reads it.
  cut.close();
  // With the whole picture gone, cut.jpg is the only entry, and each run reports one line and the
  // summary.
  QFile::remove(whole);

  const Ran strict = Run({QStringLiteral("--json"), Src(), Out()});
  EXPECT_EQ(strict.status, 1);
  EXPECT_TRUE(OutNames().isEmpty());
  const std::vector<QJsonObject> failed = JsonLines(strict.out);
  ASSERT_EQ(failed.size(), 2u);
  // The default of true makes a missing field fail this check instead of passing as false.
  EXPECT_FALSE(failed[0].value("ok").toBool(true));
  EXPECT_TRUE(failed[0].value("output").isNull());
  // The same input now counts as done: only errors fail a picture, and the warning is reported
  // beside the saved file.
  const Ran lenient = Run({QStringLiteral("--json"), QStringLiteral("--fail-on"), QStringLiteral("error"), Src(), Out()});
  EXPECT_EQ(lenient.status, 0) << lenient.err.toStdString();
  EXPECT_EQ(OutNames(), QStringList{QStringLiteral("cut.jpg")});
  const std::vector<QJsonObject> lines = JsonLines(lenient.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].value("ok").toBool());
  // The warning kept is the reason it fails with: one fault, one reason, one code.
  EXPECT_EQ(lines[0].value("reason").toString(), QStringLiteral("图片数据不完整：JPEG 数据段提前结束"));
  // Both runs must give the same words for the same fault; only the outcome differs.
  EXPECT_EQ(failed[0].value("reason").toString(), lines[0].value("reason").toString());
  EXPECT_EQ(lines[0].value("code").toString(), QStringLiteral("truncated"));
  EXPECT_EQ(failed[0].value("code").toString(), QStringLiteral("truncated"));
  // The text report says the same words, the kept one as a warning.
  EXPECT_TRUE(QString::fromUtf8(strict.err).contains(QStringLiteral("cut.jpg：图片数据不完整：JPEG 数据段提前结束\n"))) << strict.err.toStdString();
  EXPECT_TRUE(QString::fromUtf8(lenient.err).contains(QStringLiteral("cut.jpg：警告：图片数据不完整：JPEG 数据段提前结束\n")))
      << lenient.err.toStdString();
}

TEST_F(BatchProgram, EachStopSignalMidBatchStopsWith130AndLeavesOnlyWholeFiles) {
  // More lines of report than a pipe of one page holds (each line takes 100 bytes at least).
  const int pictures = testing::HeldOutput().EntriesBeyond(100, 30);
  for (int i = 0; i < pictures; ++i) Jpeg(QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0')), 64, 48);
  // A hang-up (a closed terminal, a dropped ssh session) and a quit as an interrupt.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    for (const QString& name : OutNames()) QFile::remove(Out() + u'/' + name);
    // The report held in a pipe that it overfills: the signal surely comes mid-batch.
    testing::HeldOutput report;
    QProcess process;
    Start(process,
          {QStringLiteral("-j"), QStringLiteral("1"), QStringLiteral("-W"), QStringLiteral("1000"),
           QStringLiteral("-H"), QStringLiteral("1000"), QStringLiteral("--json"), Src(), Out()},
          {.heldOutput = &report});
    ASSERT_TRUE(report.WaitForReport());
    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), signal), 0);
    const QByteArray out = report.ReadToEnd();
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 130);

    const std::vector<QJsonObject> lines = JsonLines(out);
    ASSERT_GE(lines.size(), 2u);
    const QJsonObject& summary = lines.back();
    EXPECT_TRUE(summary.value("stopped").toBool());
    EXPECT_LT(summary.value("handled").toInt(), pictures);
    const QStringList written = OutNames();
    EXPECT_LT(written.size(), pictures);
    // Every file written has its done line, and every done line its file.
    QStringList reported;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
      EXPECT_TRUE(lines[i].value("ok").toBool()) << i;
      reported << QFileInfo(lines[i].value("output").toString()).fileName();
    }
    EXPECT_EQ(summary.value("done").toInt(), reported.size());
    // Nothing partial: no temporary file, and every file there is a whole picture.
    for (const QString& name : written) {
      EXPECT_TRUE(name.endsWith(QStringLiteral(".jpg")) && !name.startsWith(u'.')) << name.toStdString();
      const Result<imaging::Picture> loaded = imaging::LoadPicture((Out() + u'/' + name).toStdString());
      ASSERT_TRUE(loaded.ok()) << name.toStdString() << ": " << loaded.failure().Text(picresize::Language::kChinese);
      EXPECT_TRUE(loaded.value().warning.none()) << name.toStdString();
      EXPECT_EQ(loaded.value().width, 1000);
    }
    EXPECT_EQ(reported, written);
    // No later picture: what the run wrote is a prefix of the list, in list order.
    for (int i = 0; i < written.size(); ++i) {
      EXPECT_EQ(written.at(i), QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
    }
  }
}

// Where a run's standard output or standard error goes in the lost-report cases.
enum class Sink { kPipe, kFull, kClosedPipe };

// The status has a meaning only when crashed is false, so the two are kept apart.
struct SinkRun {
  bool crashed = false;
  int status = -1;
  QByteArray err;  // when standard error is a pipe
};

// Runs the program with its two output streams sent to the given sinks. It installs a child
// modifier of its own, so the signal resets that Start makes do not apply here.
SinkRun RunInto(const QStringList& args, Sink out, Sink err) {
  QProcess process;
  int closedPipe[2] = {-1, -1};
  EXPECT_EQ(::pipe(closedPipe), 0);
  ::close(closedPipe[0]);  // no reader: the first write meets EPIPE
  // The modifier captures this number by value. The child inherits the descriptor, and it stays
  // open in the parent until the child has started.
  const int writeEnd = closedPipe[1];
  // This runs after QProcess has set up the child's standard streams, so the duplicated descriptor
  // replaces the pipe that was put there.
  process.setChildProcessModifier([out, err, writeEnd] {
    if (out == Sink::kClosedPipe) ::dup2(writeEnd, STDOUT_FILENO);
    if (err == Sink::kClosedPipe) ::dup2(writeEnd, STDERR_FILENO);
  });
  // On Linux every write to /dev/full fails with the error of a full disk, so no disk has to be
  // filled.
  if (out == Sink::kFull) process.setStandardOutputFile(QStringLiteral("/dev/full"));
  if (err == Sink::kFull) process.setStandardErrorFile(QStringLiteral("/dev/full"));
  process.setProgram(QStringLiteral(PICRESIZE_BATCH_PROGRAM));
  process.setArguments(args);
  process.start();
  EXPECT_TRUE(process.waitForStarted());
  ::close(writeEnd);
  EXPECT_TRUE(process.waitForFinished(120000));
  // Standard error is read back only when it was left as a pipe; for the other sinks there is
  // nothing to collect and the field stays empty.
  return {process.exitStatus() == QProcess::CrashExit, process.exitCode(),
          err == Sink::kPipe ? process.readAllStandardError() : QByteArray()};
}

TEST_F(BatchProgram, AReportThatCannotBeWrittenStopsTheBatchAndFailsTheRun) {
  constexpr int kPictures = 20;
  for (int i = 0; i < kPictures; ++i) {
    const QString name = QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
    Jpeg(QStringLiteral("good/") + name);
    // The first entry of this one fails, so standard error has a line to write at once.
    if (i == 0) {
      Garbage(QStringLiteral("bad/") + name);
    } else {
      Jpeg(QStringLiteral("bad/") + name);
    }
  }
  const QString good = Src() + QStringLiteral("/good");
  const QString bad = Src() + QStringLiteral("/bad");
  // The two command lines lose their report at different places. With --json the first finished
  // picture already writes to standard output; without it only a failure writes during the batch,
  // which is why that one uses the folder whose first entry is bad. A single worker keeps the
  // number of pictures finished around the loss small.
  const QStringList json{QStringLiteral("--json"), QStringLiteral("-j"), QStringLiteral("1"), good, Out()};
  const QStringList batch{QStringLiteral("-j"), QStringLiteral("1"), bad, Out()};
  // A null told means that no text is looked for, either because standard error is itself lost or
  // because nothing goes wrong. The help and version rows handle no pictures, so nothing can stop
  // there.
  const struct {
    const char* name;
    QStringList args;
    Sink out;
    Sink err;
    int status;
    const char* told;  // on standard error, when it is a pipe
    bool stops;        // the batch ends at the loss
  } rows[] = {
      {"JSON to a full disk", json, Sink::kFull, Sink::kPipe, 1, "磁盘已满：标准输出", true},
      {"JSON to a pipe without a reader", json, Sink::kClosedPipe, Sink::kPipe, 1, "设备 I/O 错误：标准输出 (EPIPE)", true},
      {"failures to a full disk", batch, Sink::kPipe, Sink::kFull, 1, nullptr, true},
      {"failures to a pipe without a reader", batch, Sink::kPipe, Sink::kClosedPipe, 1, nullptr, true},
      {"help to a full disk", {QStringLiteral("--help")}, Sink::kFull, Sink::kPipe, 1, "磁盘已满：标准输出", false},
      {"version to a full disk", {QStringLiteral("--version")}, Sink::kFull, Sink::kPipe, 1, "磁盘已满：标准输出",
       false},
      // Nothing to write, nothing lost.
      {"quiet, both full", {QStringLiteral("-q"), good, Out()}, Sink::kFull, Sink::kFull, 0, nullptr, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    for (const QString& name : OutNames()) QFile::remove(Out() + u'/' + name);
    const SinkRun ran = RunInto(row.args, row.out, row.err);
    EXPECT_FALSE(ran.crashed);  // SIGPIPE is ignored
    EXPECT_EQ(ran.status, row.status);
    if (row.err == Sink::kPipe) {
      const QString err = QString::fromUtf8(ran.err);
      if (row.told) {
        EXPECT_TRUE(err.contains(QString::fromUtf8(row.told))) << err.toStdString();
      }
      // Nothing after the loss: no summary for a run that cannot be accounted for.
      EXPECT_FALSE(err.contains(QStringLiteral("本次共处理"))) << err.toStdString();
    }
    // A lost report stops the batch as a stop does: the pictures after it are never started.
    if (row.stops) {
      // The bound of 10 out of 20 leaves room for pictures already under way when the write fails,
      // and still excludes a batch that ran on to its end.
      EXPECT_LT(OutNames().size(), kPictures / 2);
    } else if (row.args.contains(good)) {
      // Among the rows that do not stop, only the quiet one names a folder. Its two unusable sinks
      // must cost nothing: all 20 pictures are written.
      EXPECT_EQ(OutNames().size(), kPictures);
    }
  }
}

TEST_F(BatchProgram, AReportCutShortByAFullFileEndsWithItsLastWholeLine) {
  for (int i = 0; i < 12; ++i) Jpeg(QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
  // The file-size limit stands for a full disk: the write that crosses it writes what fits.
  const QString report = root_ + QStringLiteral("/report.jsonl");
  // The limit holds for every file the process writes, the pictures included. They are made 8 by 8
  // to stay small, so that the growing report is what crosses it.
  constexpr rlim_t kLimit = 1000;
  QProcess process;
  // The redirection has to be set before Start, since it takes effect when the process starts.
  process.setStandardOutputFile(report);
  Start(process,
        {QStringLiteral("-j"), QStringLiteral("1"), QStringLiteral("-W"), QStringLiteral("8"), QStringLiteral("-H"),
         QStringLiteral("8"), QStringLiteral("--json"), Src(), Out()},
        {.fileSizeLimit = kLimit});
  ASSERT_TRUE(process.waitForFinished(120000));
  // SIGXFSZ starts at its default, which kills. A normal exit shows that the program took the
  // oversized write as a failed write instead.
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 1);
  QFile file(report);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray written = file.readAll();
  ASSERT_FALSE(written.isEmpty());
  // The write that crossed the limit filled the file up to it. A size below the limit, with a line
  // feed at the end, shows that the partial line was taken off again.
  EXPECT_LT(written.size(), static_cast<qsizetype>(kLimit));
  EXPECT_TRUE(written.endsWith('\n'));
  const std::vector<QJsonObject> lines = JsonLines(written);  // each a whole object
  // Twelve entries and a summary would make 13 lines. Fewer than 12, and no summary at the end,
  // means the batch was cut off at the loss and did not claim to be complete.
  EXPECT_LT(lines.size(), 12u);
  EXPECT_FALSE(lines.back().contains("summary"));
  EXPECT_TRUE(QString::fromUtf8(process.readAllStandardError()).contains(QStringLiteral("文件太大：标准输出")));
}

// Whether the signal's handler is in place: bit signal-1 of the mask /proc shows as SigCgt.
bool Catches(qint64 pid, int signal) {
  // Returns false when the file cannot be read, for instance because the process is gone, so a
  // caller that polls needs a limit of its own.
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : status.readAll().split('\n')) {
    // The mask is hexadecimal and follows the seven characters of the label. SIGTERM is 15, so its
    // bit is number 14 and a mask containing 4000 has it set.
    if (line.startsWith("SigCgt:")) return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
  }
  return false;
}

TEST_F(BatchProgram, EachStopSignalBeforeTheBatchEndsWith130AndWritesNothing) {
  Jpeg(QStringLiteral("a.jpg"));
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    QProcess process;
    // The list on standard input never ends, so the run waits in its preparation.
    Start(process, {QStringLiteral("--list"), QStringLiteral("-"), QStringLiteral("--json"), Out()});
    process.write((Src() + QStringLiteral("/a.jpg\n")).toUtf8());
    ASSERT_TRUE(process.waitForBytesWritten(10000));
    // A hang guard only: until its handler is in place, the signal would end it outright.
    for (int tries = 0; tries < 12'000 && !Catches(process.processId(), signal); ++tries) {
      process.waitForFinished(10);
    }
    ASSERT_TRUE(Catches(process.processId(), signal));
    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), signal), 0);
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 130);
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
    EXPECT_TRUE(OutNames().isEmpty());
  }
}

TEST_F(BatchProgram, AStopSignalIgnoredAtStartStaysIgnored) {
  // More lines of report than a pipe of one page holds (each line takes 100 bytes at least).
  const int pictures = testing::HeldOutput().EntriesBeyond(100, 10);
  for (int i = 0; i < pictures; ++i) Jpeg(QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0')), 64, 48);
  // nohup ignores SIGHUP; a script's background job runs with SIGINT ignored.
  for (const int signal : {SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    for (const QString& name : OutNames()) QFile::remove(Out() + u'/' + name);
    // The report held in a pipe that it overfills: the signal surely comes mid-batch.
    testing::HeldOutput report;
    QProcess process;
    Start(process, {QStringLiteral("-j"), QStringLiteral("1"), QStringLiteral("--json"), Src(), Out()},
          {.ignored = signal, .heldOutput = &report});
    ASSERT_TRUE(report.WaitForReport());
    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), signal), 0);
    const std::vector<QJsonObject> lines = JsonLines(report.ReadToEnd());
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_FALSE(lines.back().value("stopped").toBool(true));
    EXPECT_EQ(lines.back().value("done").toInt(), pictures);
    EXPECT_EQ(OutNames().size(), pictures);
  }
}

TEST_F(BatchProgram, AnOutputOverTheFileSizeLimitFailsAloneAndTheBatchGoesOn) {
  // Flat pictures save small, noise saves large: the limit lies between them.
  QImage noise(300, 400, QImage::Format_RGB32);
  std::uint32_t state = 12345;
  for (int y = 0; y < noise.height(); ++y) {
    for (int x = 0; x < noise.width(); ++x) {
      state = state * 1664525u + 1013904223u;
      noise.setPixel(x, y, 0xFF000000u | (state >> 8));
    }
  }
  for (const char* name : {"a.jpg", "c.jpg", "e.jpg"}) Jpeg(QString::fromLatin1(name), 300, 400, Qt::darkCyan);
  for (const char* name : {"b.jpg", "d.jpg"}) {
    ASSERT_TRUE(noise.save(Place(QString::fromLatin1(name)), "JPG", 95));
  }
  constexpr rlim_t kLimit = 20 * 1024;
  QProcess process;
  Start(process, {QStringLiteral("-j"), QStringLiteral("1"), QStringLiteral("--json"), Src(), Out()},
        {.fileSizeLimit = kLimit});
  ASSERT_TRUE(process.waitForFinished(120000));
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);  // not killed by SIGXFSZ
  EXPECT_EQ(process.exitCode(), 1);
  const std::vector<QJsonObject> lines = JsonLines(process.readAllStandardOutput());
  ASSERT_EQ(lines.size(), 6u);
  for (std::size_t i = 0; i < 5; ++i) {
    const bool large = i == 1 || i == 3;
    EXPECT_EQ(lines[i].value("ok").toBool(), !large) << i;
    if (large) {
      EXPECT_TRUE(lines[i].value("reason").toString().startsWith(QStringLiteral("文件太大"))) << i;
    }
  }
  EXPECT_EQ(lines[5].value("done").toInt(), 3);
  EXPECT_EQ(lines[5].value("failed").toInt(), 2);
  EXPECT_EQ(OutNames(), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("c.jpg"), QStringLiteral("e.jpg")}));
  for (const QString& name : OutNames()) EXPECT_LT(QFileInfo(Out() + u'/' + name).size(), qint64{kLimit});
}

// The record of what was written is part of the output: a line that cannot be added fails
// its entry, and the output goes with it, so that no file stays that the next run would
// take for another program's; a record that cannot be used refuses the run.
TEST_F(BatchProgram, ARecordThatCannotBeWrittenNeverLooksLikeSuccess) {
  const QString a = Jpeg(QStringLiteral("a.jpg"), 64, 48, Qt::darkCyan);
  Jpeg(QStringLiteral("b.jpg"), 64, 48, Qt::darkCyan);
  // Past the record's end the file size limit leaves room for a.jpg's first line (the one
  // before its save) and a few bytes more: its save succeeds, its second line is cut short
  // and fails, and b.jpg's first line finds no room at all. The small outputs stay far below.
  constexpr qsizetype kFilled = 20 * 1024;
  job::BatchJob settings;
  settings.W = 300;
  settings.H = 400;
  job::RecordLine begun{"a.jpg", a.toStdString(), *job::StampOf(a.toStdString(), true),
                        job::RecordedSettings(settings), {}, true};
  const auto kLimit = static_cast<rlim_t>(kFilled + static_cast<qsizetype>(job::FormatRecordLine(begun).size()) + 8);
  const QString record = Out() + QStringLiteral("/.picresize-record");
  {
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(kFilled - 1, '#') + '\n');
  }
  QProcess process;
  Start(process, {QStringLiteral("-j"), QStringLiteral("1"), QStringLiteral("--json"), Src(), Out()},
        {.fileSizeLimit = kLimit});
  ASSERT_TRUE(process.waitForFinished(120000));
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 1);
  const std::vector<QJsonObject> lines = JsonLines(process.readAllStandardOutput());
  ASSERT_EQ(lines.size(), 3U);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_FALSE(lines[i].value("ok").toBool()) << i;
    EXPECT_EQ(lines[i].value("code").toString(), QStringLiteral("record-failed")) << i;
    EXPECT_TRUE(lines[i].value("output").isNull()) << i;
  }
  EXPECT_EQ(lines[2].value("failed").toInt(), 2);
  EXPECT_EQ(OutNames(), QStringList{});

  ASSERT_TRUE(QFile::remove(record));
  ASSERT_TRUE(QDir().mkdir(record));
  const Ran refused = Run({QStringLiteral("--json"), Src(), Out()});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(JsonLines(refused.out).at(0).value("code").toString(), QStringLiteral("record-unusable"));
  EXPECT_EQ(OutNames(), QStringList{});
}

// Under ulimit -v, 15 workers once failed most pictures with "内存不足" that fewer workers
// did all of: the budget now leaves room for each worker's stack and malloc arena, and a
// picture that ran short beside others is tried again alone. An explicit -j beyond what
// fits runs as many as fit, and says so in a line and a JSON object: run as asked, the
// reserves left the budget at its floor, one picture at a time. A sanitizer's shadow memory
// needs terabytes of address space, so there the limit cannot be set.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PICRESIZE_NO_ADDRESS_LIMIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define PICRESIZE_NO_ADDRESS_LIMIT 1
#endif
#endif
TEST_F(BatchProgram, UnderAnAddressSpaceLimitManyWorkersDoEveryPicture) {
#ifdef PICRESIZE_NO_ADDRESS_LIMIT
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
#else
  constexpr int kCount = 24;
  for (int i = 0; i < kCount; ++i) Jpeg(QStringLiteral("p%1.jpg").arg(i), 1600, 1200, QColor(10 * i, 90, 160));
  QProcess process;
  Start(process, {QStringLiteral("-j"), QStringLiteral("15"), QStringLiteral("-W"), QStringLiteral("1200"),
                  QStringLiteral("-H"), QStringLiteral("900"), QStringLiteral("--json"), Src(), Out()},
        {.addressSpaceLimit = rlim_t{400'000} * 1024});
  ASSERT_TRUE(process.waitForFinished(120000));
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  const QByteArray err = process.readAllStandardError();
  EXPECT_EQ(process.exitCode(), 0) << err.toStdString();
  std::vector<QJsonObject> lines = JsonLines(process.readAllStandardOutput());
  ASSERT_EQ(lines.size(), std::size_t{kCount} + 2);
  const QJsonObject fit = lines.front();
  lines.erase(lines.begin());
  EXPECT_EQ(fit.value("asked").toInt(), 15);
  const int workers = fit.value("workers").toInt();
  EXPECT_GE(workers, 1);
  EXPECT_LT(workers, 15);
  EXPECT_EQ(fit.value("code").toString(), QStringLiteral("memory-limit"));
  const QString told = QStringLiteral("picresize-batch：-j 15：本进程的内存限制下只容得下 %1 个工作线程，以 %1 个运行\n").arg(workers);
  EXPECT_EQ(fit.value("message").toString() + u'\n', told.mid(QStringLiteral("picresize-batch：").size()));
  EXPECT_TRUE(QString::fromUtf8(err).startsWith(told)) << err.toStdString();
  for (int i = 0; i < kCount; ++i) {
    EXPECT_TRUE(lines[static_cast<std::size_t>(i)].value("ok").toBool())
        << lines[static_cast<std::size_t>(i)].value("reason").toString().toStdString();
  }
  EXPECT_EQ(lines.back().value("done").toInt(), kCount);
  EXPECT_EQ(OutNames().size(), kCount);
#endif
}

TEST_F(BatchProgram, ATemporaryThatAKilledRunLeftGoesAndALiveWritersStays) {
  Jpeg(QStringLiteral("a.jpg"));
  // The first two names have the same form and differ only in the number, so the lock alone
  // separates them. The third shares the prefix and the ending but not the form, and must survive
  // both runs.
  const QString dead = QStringLiteral(".picresize-99999-0123456789abcdef.tmp");
  const QString live = QStringLiteral(".picresize-99998-0123456789abcdef.tmp");
  const QString notOurs = QStringLiteral(".picresize-notes.tmp");
  for (const QString& name : {dead, live, notOurs}) {
    QFile file(Out() + u'/' + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("half a picture");
  }
  // A writer elsewhere holds the lock on its temporary, as a live run does.
  const int held = ::open((Out() + u'/' + live).toLocal8Bit().constData(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // The zeroed struct gives a length of 0, which locks the whole file. It also leaves the process
  // id at 0, which this kind of lock requires.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  // An open-file-description lock belongs to the open file and not to the process. Closing this
  // descriptor, its only one, releases it.
  ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &lock), 0);

  const Ran ran = Run({Src(), Out()});
  EXPECT_EQ(ran.status, 0) << ran.err.toStdString();
  // The unlocked temporary is gone and the locked one is kept. The digits of the live name sort
  // before the letters of the notes file, and both come before a.jpg.
  EXPECT_EQ(OutNames(), (QStringList{live, notOurs, QStringLiteral("a.jpg")}));
  ::close(held);
  // The descriptor is now closed, so the file that counted as live has no holder and this run
  // removes it. Only the file with the other form of name remains beside the picture.
  const Ran again = Run({Src(), Out()});
  EXPECT_EQ(again.status, 0) << again.err.toStdString();
  EXPECT_EQ(OutNames(), (QStringList{notOurs, QStringLiteral("a.jpg")}));
}

// libtiff's view of a TIFF: bits per pixel and compression scheme.
struct TiffShape {
  int bitsPerPixel = 0;
  int compression = 0;
};

// A file that cannot be opened gives a shape of zeros, which matches no TIFF row, so the failure
// shows up in the comparisons.
TiffShape ReadTiffShape(const QString& path) {
  TiffShape shape;
  TIFF* tiff = TIFFOpen(path.toStdString().c_str(), "r");
  if (tiff == nullptr) return shape;
  // Tags may be absent from a file; the Defaulted calls then fill in the standard's value. The
  // variables are 16 bits wide because libtiff writes through the pointers with that width for
  // these tags.
  std::uint16_t bits = 0, samples = 1, compression = 0;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
  TIFFClose(tiff);
  // Bits are stored for each sample, so colour with 3 samples of 8 bits gives 24, and a fax
  // picture with one sample of 1 bit gives 1.
  shape.bitsPerPixel = bits * samples;
  shape.compression = compression;
  return shape;
}

TEST_F(BatchProgram, EachSaveTypeWritesItsFormatUnderItsExtension) {
  Jpeg(QStringLiteral("p.jpg"), 64, 48);
  // A row whose TIFF shape is zero is not a TIFF row. The TIFF signature contains a zero byte, so
  // the byte arrays are given their length. The last row sets only the compression, and the fax
  // scheme brings the depth down to 1 bit by itself.
  const struct {
    QStringList options;
    QString name;
    QByteArray magic;
    TiffShape tiff;  // for the TIFF rows
  } rows[] = {
      {{}, QStringLiteral("p.jpg"), QByteArray("\xff\xd8\xff", 3), {}},
      {{QStringLiteral("--type"), QStringLiteral(".png")}, QStringLiteral("p.png"), QByteArray("\x89PNG", 4), {}},
      {{QStringLiteral("--type"), QStringLiteral(".gif")}, QStringLiteral("p.gif"), QByteArray("GIF8"), {}},
      {{QStringLiteral("--type"), QStringLiteral(".bmp")}, QStringLiteral("p.bmp"), QByteArray("BM"), {}},
      {{QStringLiteral("--type"), QStringLiteral(".tiff")}, QStringLiteral("p.tiff"), QByteArray("II*\0", 4),
       {24, COMPRESSION_NONE}},
      {{QStringLiteral("--type"), QStringLiteral(".tiff"), QStringLiteral("--tiff-depth"), QStringLiteral("8"),
        QStringLiteral("--tiff-compression"), QStringLiteral("2")},
       QStringLiteral("p.tiff"), QByteArray("II*\0", 4), {8, COMPRESSION_LZW}},
      {{QStringLiteral("--type"), QStringLiteral(".tiff"), QStringLiteral("--tiff-compression"), QStringLiteral("4")},
       QStringLiteral("p.tiff"), QByteArray("II*\0", 4), {1, COMPRESSION_CCITTFAX4}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.options.join(u' ').toStdString());
    for (const QString& name : OutNames()) QFile::remove(Out() + u'/' + name);
    const Ran ran = Run(row.options + QStringList{QStringLiteral("-W"), QStringLiteral("40"), QStringLiteral("-H"),
                                                  QStringLiteral("30"), Src(), Out()});
    EXPECT_EQ(ran.status, 0) << ran.err.toStdString();
    // An ASSERT, because the lines below open exactly this file.
    ASSERT_EQ(OutNames(), QStringList{row.name});
    QFile file(Out() + u'/' + row.name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(row.magic.size()) == row.magic);
    if (row.tiff.bitsPerPixel != 0) {
      const TiffShape shape = ReadTiffShape(file.fileName());
      EXPECT_EQ(shape.bitsPerPixel, row.tiff.bitsPerPixel);
      EXPECT_EQ(shape.compression, row.tiff.compression);
    }
  }
}

TEST_F(BatchProgram, TheQualityReachesTheJpegEncoder) {
  Jpeg(QStringLiteral("p.jpg"), 200, 150, Qt::darkYellow);
  // Gives the size of the file written at one quality. Old output is removed first, so a run that
  // wrote nothing gives 0 and not the size from the call before.
  const auto sizeAt = [&](const QString& quality) {
    for (const QString& name : OutNames()) QFile::remove(Out() + u'/' + name);
    // The target size equals the source size of 200 by 150, so the quality is the only thing that
    // differs between the three runs.
    const Ran ran = Run({QStringLiteral("--quality"), quality, QStringLiteral("-W"), QStringLiteral("200"),
                         QStringLiteral("-H"), QStringLiteral("150"), Src(), Out()});
    EXPECT_EQ(ran.status, 0) << ran.err.toStdString();
    return QFileInfo(Out() + QStringLiteral("/p.jpg")).size();
  };
  const qint64 low = sizeAt(QStringLiteral("5"));
  const qint64 usual = sizeAt(QStringLiteral("80"));
  const qint64 high = sizeAt(QStringLiteral("100"));
  // Only the order of the sizes is checked, not their values, which may vary with the JPEG
  // library.
  EXPECT_LT(low, usual);
  EXPECT_LT(usual, high);
}

TEST_F(BatchProgram, TheProgressLineShowsOnlyOnATerminal) {
  // script(1) needs a pseudo-terminal, which a container without /dev/pts does not have.
  if (const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY); terminal >= 0) {
    ::close(terminal);
  } else {
    GTEST_SKIP() << "no pseudo-terminal here (posix_openpt: " << std::strerror(errno) << ")";
  }
  for (int i = 0; i < 3; ++i) Jpeg(QStringLiteral("p%1.jpg").arg(i));
  const Ran piped = Run({Src(), Out()});
  EXPECT_EQ(piped.status, 0);
  EXPECT_FALSE(piped.err.contains("张/秒")) << piped.err.toStdString();
  EXPECT_FALSE(piped.err.contains('\r'));

  // script(1) gives the program a terminal for its standard error. Its shell would warn of
  // the ungenerated locale in LC_ALL on that terminal; LANG asks for Chinese as well, silently.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(QStringLiteral("LC_ALL"));
  environment.insert(QStringLiteral("LANG"), QStringLiteral("zh_CN.UTF-8"));
  const QString command = QStringLiteral("'%1' '%2' '%3'").arg(QStringLiteral(PICRESIZE_BATCH_PROGRAM), Src(), Out());
  QProcess script;
  script.setProcessEnvironment(environment);
  script.start(QStringLiteral("script"), {QStringLiteral("-qec"), command, QStringLiteral("/dev/null")});
  ASSERT_TRUE(script.waitForFinished(120000));
  EXPECT_EQ(script.exitCode(), 0);
  const QString shown = QString::fromUtf8(script.readAllStandardOutput());
  EXPECT_TRUE(shown.contains(QStringLiteral("3/3 ["))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("张/秒"))) << shown.toStdString();

  const QString quiet = QStringLiteral("'%1' -q '%2' '%3'").arg(QStringLiteral(PICRESIZE_BATCH_PROGRAM), Src(), Out());
  QProcess quietScript;
  quietScript.setProcessEnvironment(environment);
  quietScript.start(QStringLiteral("script"), {QStringLiteral("-qec"), quiet, QStringLiteral("/dev/null")});
  ASSERT_TRUE(quietScript.waitForFinished(120000));
  EXPECT_EQ(quietScript.exitCode(), 0);
  EXPECT_TRUE(quietScript.readAllStandardOutput().isEmpty());
}

}  // namespace
}  // namespace picresize
