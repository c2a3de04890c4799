// picresize-batch in the user's language: the locale's variables choose Chinese or English
// for the help, the usage errors, the refusals, the text report and the JSON's reasons,
// while the JSON's codes stay the same. zh_CN is not generated on this machine's kind of
// server (setlocale fails), and its name alone must still give Chinese.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <vector>

namespace picresize {
namespace {

// Runs the batch program as a child process under chosen locale variables and compares its exit
// status, standard output and standard error with the wording expected. A Locale goes into
// RunUnder, which builds the child's environment from it and hands back a Ran. The first test
// checks which variable decides, using the help and a usage error. The LanguageRun tests then need
// only kChinese and kEnglish, and run the program on a folder with one good and one broken
// picture.
struct Locale {
  const char* lcAll;  // nullptr: not set
  const char* lcMessages;
  const char* lang;
  const char* language;  // gettext's, never read
};

// Output stays as raw bytes because the tests parse it as JSON or compare its start.
struct Ran {
  int status = -1;
  QByteArray out;
  std::string err;  // UTF-8, so that a failure prints it readably
};

Ran RunUnder(const Locale& locale, const QStringList& args) {
  // Starts from the test's own environment, so that whatever else the program needs to start, such
  // as library paths, is still there.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  const std::pair<const char*, const char*> variables[] = {
      {"LC_ALL", locale.lcAll}, {"LC_MESSAGES", locale.lcMessages}, {"LANG", locale.lang}, {"LANGUAGE", locale.language}};
  for (const auto& [name, value] : variables) {
    // Null and empty are different cases. Null removes the variable, so that a value set on the
    // machine running the tests can't leak into the child; an empty string is passed on as a
    // variable that is set but empty.
    if (value == nullptr) {
      environment.remove(QString::fromLatin1(name));
    } else {
      environment.insert(QString::fromLatin1(name), QString::fromUtf8(value));
    }
  }
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(PICRESIZE_BATCH_PROGRAM), args);
  // QProcess collects both streams while it waits, so a child that prints a lot does not block on
  // a full pipe. A run longer than 120 seconds fails the test here.
  EXPECT_TRUE(process.waitForFinished(120000));
  return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError().toStdString()};
}

// LC_ALL and LC_MESSAGES outrank LANG, so they must be removed for LANG to take effect. For
// English, LC_ALL alone is enough.
const Locale kChinese{nullptr, nullptr, "zh_CN.UTF-8", nullptr};
const Locale kEnglish{"C", nullptr, nullptr, nullptr};

// The first variable that is set and not empty decides, in the order LC_ALL, LC_MESSAGES, LANG.
// With LC_ALL=POSIX and the other two Chinese the answer is English; with the first two empty,
// LANG=zh_CN.UTF-8 gives Chinese. The language part must be exactly "zh", so "zhx" is English, and
// so is a run with nothing set.
TEST(Language, TheLocaleVariablesChooseTheLanguageOfTheHelp) {
  const struct {
    Locale locale;
    bool chinese;
  } rows[] = {
      {{nullptr, nullptr, "zh_CN.UTF-8", nullptr}, true},  // not generated here
      {{nullptr, nullptr, "zh_CN", nullptr}, true},
      {{nullptr, nullptr, "zh_TW.UTF-8", nullptr}, true},
      {{nullptr, nullptr, "zh_CN.GB18030", nullptr}, true},
      {{"zh_CN.UTF-8", nullptr, "en_US.UTF-8", nullptr}, true},
      {{nullptr, "zh_CN.UTF-8", "en_US.UTF-8", nullptr}, true},
      {{"", "", "zh_CN.UTF-8", nullptr}, true},  // empty counts as not set
      {{"C", nullptr, "zh_CN.UTF-8", nullptr}, false},
      {{"POSIX", "zh_CN.UTF-8", "zh_CN.UTF-8", nullptr}, false},
      {{nullptr, "en_US.UTF-8", "zh_CN.UTF-8", nullptr}, false},
      {{nullptr, nullptr, "en_US.UTF-8", nullptr}, false},
      {{nullptr, nullptr, "C.UTF-8", nullptr}, false},
      {{nullptr, nullptr, "de_DE.UTF-8", nullptr}, false},
      {{nullptr, nullptr, "zhx", nullptr}, false},
      {{nullptr, nullptr, nullptr, nullptr}, false},
      {{nullptr, nullptr, "C", "zh_CN"}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << (row.locale.lcAll ? row.locale.lcAll : "-") << " "
                                    << (row.locale.lcMessages ? row.locale.lcMessages : "-") << " "
                                    << (row.locale.lang ? row.locale.lang : "-") << " "
                                    << (row.locale.language ? row.locale.language : "-"));
    const Ran help = RunUnder(row.locale, {QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith(row.chinese ? "用法：picresize-batch [选项]..." : "Usage: picresize-batch [OPTION]..."))
        << help.out.left(80).toStdString();
    // The value is given through the short option, yet the message names the long one. The paths
    // "a" and "b" only make the command line complete; the exact comparison below leaves no room
    // for a complaint about them.
    const Ran usage = RunUnder(row.locale, {QStringLiteral("-j"), QStringLiteral("0"), QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.err, row.chinese ? "picresize-batch：--jobs 的值无效：“0”\n"
                                       "请用“picresize-batch --help”查看更多信息。\n"
                                     : "picresize-batch: invalid value for --jobs: '0'\n"
                                       "Try 'picresize-batch --help' for more information.\n");
  }
}

class LanguageRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    ASSERT_TRUE(QDir(tmp_.path()).mkpath(QStringLiteral("src")));
    ASSERT_TRUE(QDir(tmp_.path()).mkpath(QStringLiteral("out")));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(Src() + QStringLiteral("/a.jpg"), "JPG", 90));
    // This file is not closed by hand: its destructor at the end of SetUp writes the text out,
    // before a test body starts the program.
    QFile garbage(Src() + QStringLiteral("/b.jpg"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("no picture here");
  }
  QString Src() const { return tmp_.path() + QStringLiteral("/src"); }
  QString Out() const { return tmp_.path() + QStringLiteral("/out"); }

  // Expects one JSON object per line. The empty piece after the last line feed is skipped, while a
  // line that does not parse becomes an empty object, so it still counts and fails the later
  // comparisons.
  static std::vector<QJsonObject> JsonLines(const QByteArray& out) {
    std::vector<QJsonObject> lines;
    for (const QByteArray& line : out.split('\n')) {
      if (!line.isEmpty()) lines.push_back(QJsonDocument::fromJson(line).object());
    }
    return lines;
  }

  QTemporaryDir tmp_;
};

TEST_F(LanguageRun, TheTextReportAndTheReasonsFollowTheLocaleAndTheCodesDoNot) {
  const Ran zh = RunUnder(kChinese, {QStringLiteral("--json"), Src(), Out()});
  // Both runs share one output folder, so this one starts with the first run's a.jpg already
  // there. Its report must be the same all the same.
  const Ran en = RunUnder(kEnglish, {QStringLiteral("--json"), Src(), Out()});
  EXPECT_EQ(zh.status, 1);
  EXPECT_EQ(en.status, 1);
  const QString bad = Src() + QStringLiteral("/b.jpg");
  // The separators are translated too: Chinese uses a full-width colon without a space, English a
  // colon and a space.
  EXPECT_EQ(zh.err, "picresize-batch：" + bad.toStdString() +
                        "：无效的文件格式：不是可识别的图片\n"
                        "图片处理结束！本次共处理 2 张图片，错误图片：1\n");
  EXPECT_EQ(en.err, "picresize-batch: " + bad.toStdString() +
                        ": invalid file format: not a picture we can read\n"
                        "Processing finished! 2 pictures processed, failed: 1\n");
  const std::vector<QJsonObject> zhLines = JsonLines(zh.out);
  const std::vector<QJsonObject> enLines = JsonLines(en.out);
  // Two picture lines, a.jpg before b.jpg, and the summary; index 1 is therefore the broken
  // picture.
  ASSERT_EQ(zhLines.size(), 3u);
  ASSERT_EQ(enLines.size(), 3u);
  EXPECT_EQ(zhLines[1].value("reason").toString(), QStringLiteral("无效的文件格式：不是可识别的图片"));
  EXPECT_EQ(enLines[1].value("reason").toString(), QStringLiteral("invalid file format: not a picture we can read"));
  // Only "reason" is taken out before comparing whole objects, so a translated word in another
  // field makes the test fail. Removing it where it is absent does nothing.
  for (const std::size_t i : {0u, 1u, 2u}) {
    QJsonObject a = zhLines[i];
    QJsonObject b = enLines[i];
    a.remove(QStringLiteral("reason"));
    b.remove(QStringLiteral("reason"));
    EXPECT_EQ(a, b) << i;  // the codes, the names, the sizes: all but the words
  }
  EXPECT_EQ(enLines[1].value("code").toString(), QStringLiteral("not-a-picture"));
}

// A refusal ends with status 2, unlike the 1 of a run in which a picture failed. Its text appears
// twice: behind the program's name on standard error, and bare in the JSON under "message", not
// "reason". The first two rows also show that the stated limit follows the output type: 65500 for
// .jpg, 65535 for .png.
TEST_F(LanguageRun, ARefusalIsWordedInTheLocaleWithTheSameCode) {
  const struct {
    QStringList args;
    const char* code;
    QString chinese;
    QString english;
  } rows[] = {
      {{QStringLiteral("-W"), QStringLiteral("0")}, "bad-width",
       QStringLiteral("请输入处理后图片宽度！（.jpg 的宽度可用 1 到 65500 像素）"),
       QStringLiteral("Please enter the width of the resized pictures! (.jpg takes a width of 1 to 65500 pixels)")},
      {{QStringLiteral("-H"), QStringLiteral("0"), QStringLiteral("--type=png")}, "bad-height",
       QStringLiteral("请输入处理后图片高度！（.png 的高度可用 1 到 65535 像素）"),
       QStringLiteral("Please enter the height of the resized pictures! (.png takes a height of 1 to 65535 pixels)")},
      {{QStringLiteral("--list"), QStringLiteral("/nonexistent/list")}, "list-unreadable",
       QStringLiteral("无法读取列表文件：/nonexistent/list（文件未找到）"),
       QStringLiteral("cannot read the list file: /nonexistent/list (file not found)")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.code);
    QStringList args = QStringList{QStringLiteral("--json")} + row.args;
    // A list takes the place of the source folder. The first row becomes "--json -W 0 src out",
    // the last "--json --list /nonexistent/list out".
    if (!row.args.contains(QStringLiteral("--list"))) args << Src();
    args << Out();
    const Ran zh = RunUnder(kChinese, args);
    const Ran en = RunUnder(kEnglish, args);
    EXPECT_EQ(zh.status, 2);
    EXPECT_EQ(en.status, 2);
    EXPECT_EQ(zh.err, "picresize-batch：" + row.chinese.toStdString() + "\n");
    EXPECT_EQ(en.err, "picresize-batch: " + row.english.toStdString() + "\n");
    // The whole output is parsed as one document, so anything printed beside the single object
    // would make the parse fail and leave the code empty.
    const QJsonObject zhRefusal = QJsonDocument::fromJson(zh.out).object();
    const QJsonObject enRefusal = QJsonDocument::fromJson(en.out).object();
    EXPECT_EQ(zhRefusal.value("code").toString(), QString::fromLatin1(row.code));
    EXPECT_EQ(enRefusal.value("code").toString(), QString::fromLatin1(row.code));
    EXPECT_EQ(zhRefusal.value("message").toString().toStdString(), row.chinese.toStdString());
    EXPECT_EQ(enRefusal.value("message").toString().toStdString(), row.english.toStdString());
  }
}

}  // namespace
}  // namespace picresize
