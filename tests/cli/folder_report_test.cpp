// picresize-batch end to end on what discovery cannot take as a picture: a sub folder that
// cannot be read is reported (a line on standard error, a JSON object) and ends the run with
// status 1; entries named *.jpg that are no regular file are listed and fail, each with the
// reason its type gives, in folder mode as through --list.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstring>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "tests/cli/program_run.h"

namespace picresize {
namespace {

using testing::FinishRun;
using testing::JsonLines;
using testing::ProgramFolders;
using testing::Ran;

// The user that the run takes when the tests run as root, for whom permission bits stop
// nothing: "nobody" on Debian.
constexpr int kNobody = 65534;

class FolderReport : public ProgramFolders {
 protected:
  // In /tmp itself, which every user may enter, whatever TMPDIR says.
  FolderReport() : ProgramFolders(QStringLiteral("/tmp/picresize-folder-report-XXXXXX")) {}


  QString Jpeg(const QString& rel) {
    const QString path = Src() + u'/' + rel;
    QDir().mkpath(QFileInfo(path).path());
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    EXPECT_TRUE(image.save(path, "JPG", 90)) << path.toStdString();
    return path;
  }

  // Runs the program, as `asUser` when that is not -1 (through setpriv).
  static Ran Run(const QStringList& args, int asUser = -1, const QByteArray& input = {}) {
    return RunIn({}, args, asUser, input);
  }
  // The same under LC_ALL=`locale`, when one is given.
  static Ran RunIn(const QString& locale, const QStringList& args, int asUser = -1, const QByteArray& input = {}) {
    QProcess process;
    if (!locale.isEmpty()) {
      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
      environment.insert(QStringLiteral("LC_ALL"), locale);
      process.setProcessEnvironment(environment);
    }
    if (asUser >= 0) {
      const QString id = QString::number(asUser);
      process.setProgram(QStandardPaths::findExecutable(QStringLiteral("setpriv")));
      process.setArguments(QStringList{QStringLiteral("--reuid=") + id, QStringLiteral("--regid=") + id,
                                       QStringLiteral("--clear-groups"), QStringLiteral("--"),
                                       QStringLiteral(PICRESIZE_BATCH_PROGRAM)} +
                           args);
    } else {
      process.setProgram(QStringLiteral(PICRESIZE_BATCH_PROGRAM));
      process.setArguments(args);
    }
    process.start();
    return FinishRun(process, input);
  }
};

// A sub folder whose permission bits keep this user out. As root those bits stop nothing,
// so the run then drops to "nobody", as the fault was first seen.
TEST_F(FolderReport, AnUnreadableSubFolderIsReportedAndTheRunExitsWith1) {
  const QString a = Jpeg(QStringLiteral("a.jpg"));
  Jpeg(QStringLiteral("locked/b.jpg"));
  Jpeg(QStringLiteral("locked/c.jpg"));
  Jpeg(QStringLiteral("z/z.jpg"));
  const QString locked = Src() + QStringLiteral("/locked");
  int asUser = -1;
  if (::geteuid() == 0) {
    asUser = kNobody;
    const Ran probe = Run({QStringLiteral("--version")}, asUser);
    if (probe.status != 0) GTEST_SKIP() << "cannot run the program as nobody: " << probe.err.toStdString();
    // Everything open to nobody but the one folder, which stays its owner's alone.
    for (const QString& open : {root_, Src(), Src() + QStringLiteral("/z")}) {
      ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0755), 0);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(Out()).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0700), 0);
  } else {
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
  }

  const Ran ran = Run({QStringLiteral("--json"), QStringLiteral("-r"), Src(), Out()}, asUser);
  ::chmod(QFile::encodeName(locked).constData(), 0755);  // so that the tree can be removed

  EXPECT_EQ(ran.status, 1) << ran.err.toStdString();
  const std::vector<QJsonObject> lines = JsonLines(ran.out);
  ASSERT_EQ(lines.size(), 4u) << ran.out.toStdString();
  const QString reason = QStringLiteral("没有权限：") + locked;
  EXPECT_EQ(lines[0], (QJsonObject{{"folder", locked}, {"ok", false}, {"reason", reason}, {"code", "permission"}}));
  EXPECT_EQ(lines[1].value("source").toString(), a);
  EXPECT_TRUE(lines[1].value("ok").toBool());
  EXPECT_TRUE(lines[2].value("ok").toBool());
  EXPECT_TRUE(lines[3].value("summary").toBool());
  EXPECT_EQ(lines[3].value("done").toInt(), 2);
  EXPECT_EQ(lines[3].value("failed").toInt(), 0);
  EXPECT_EQ(lines[3].value("unreadable_folders").toInt(-1), 1);
  const QString err = QString::fromUtf8(ran.err);
  EXPECT_TRUE(err.startsWith(QStringLiteral("picresize-batch：无法读取文件夹：") + reason + u'\n'))
      << err.toStdString();
  EXPECT_TRUE(err.contains(QStringLiteral("本次共处理 2 张图片，错误图片：0，无法读取的文件夹：1\n")))
      << err.toStdString();
}

// PICTURE_FOLDER or SAVE_FOLDER that cannot be opened: refused with status 2 and why, as GNU
// tools say it, in both languages and in the JSON refusal. A folder that keeps this user
// out is tried as nobody when the tests run as root.
TEST_F(FolderReport, AFolderThatCannotBeOpenedIsRefusedWithTheReason) {
  const QString picture = Jpeg(QStringLiteral("a.jpg"));
  const QString locked = root_ + QStringLiteral("/locked");
  ASSERT_TRUE(QDir().mkpath(locked + QStringLiteral("/inside")));
  int asNobody = -1;
  if (::geteuid() == 0 && Run({QStringLiteral("--version")}, kNobody).status == 0) {
    asNobody = kNobody;
    for (const QString& open : {root_, Src()}) ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(Out()).constData(), 0777), 0);
  }
  ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), ::geteuid() == 0 ? 0700 : 0), 0);
  std::string notTried;
  const struct {
    const char* name;
    QString source, destination, shown;
    const char* english;
    const char* chinese;
    bool keptOut = false;  // a folder that permission bits keep out
  } rows[] = {
      {"a missing picture folder", Src() + QStringLiteral("/gone"), Out(), Src() + QStringLiteral("/gone"),
       "no such file or directory", "没有那个文件或文件夹"},
      {"a picture folder that is a file", picture, Out(), picture, "not a folder", "不是文件夹"},
      {"a missing save folder", Src(), Out() + QStringLiteral("/gone"), Out() + QStringLiteral("/gone"),
       "no such file or directory", "没有那个文件或文件夹"},
      {"a save folder under a file", Src(), picture + QStringLiteral("/out"), picture + QStringLiteral("/out"),
       "not a folder", "不是文件夹"},
      {"a picture folder kept out", locked + QStringLiteral("/inside"), Out(), locked + QStringLiteral("/inside"),
       "permission denied", "权限不够", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.keptOut && ::geteuid() == 0 && asNobody < 0) {
      notTried = "cannot run the program as nobody, and root is kept out of no folder";
      continue;
    }
    const int as = row.keptOut ? asNobody : -1;
    for (const bool english : {true, false}) {
      const QString words = english ? QStringLiteral("cannot open the folder: %1: %2").arg(row.shown, row.english)
                                    : QStringLiteral("无法打开文件夹：%1：%2").arg(row.shown, QString::fromUtf8(row.chinese));
      const QString language = english ? QStringLiteral("C") : QStringLiteral("zh_CN.UTF-8");
      const Ran text = RunIn(language, {row.source, row.destination}, as);
      EXPECT_EQ(text.status, 2);
      EXPECT_EQ(text.err.toStdString(),
                (QStringLiteral("picresize-batch") + (english ? QStringLiteral(": ") : QStringLiteral("：")) + words +
                 u'\n')
                    .toStdString());
      const Ran json = RunIn(language, {QStringLiteral("--json"), row.source, row.destination}, as);
      EXPECT_EQ(json.status, 2);
      const std::vector<QJsonObject> lines = JsonLines(json.out);
      ASSERT_EQ(lines.size(), 1u) << json.out.toStdString();
      EXPECT_TRUE(lines[0].value("refused").toBool());
      EXPECT_EQ(lines[0].value("code").toString().toStdString(), "cannot-open-folder");
      EXPECT_EQ(lines[0].value("message").toString().toStdString(), words.toStdString());
    }
  }
  ::chmod(QFile::encodeName(locked).constData(), 0755);  // so that the tree can be removed
  if (!notTried.empty()) GTEST_SKIP() << "the folder kept out was not tried: " << notTried;
}

// A bound Unix socket left on disk.
void MakeSocket(const QString& path) {
  const QByteArray p = QFile::encodeName(path);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(static_cast<std::size_t>(p.size()), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, p.constData(), static_cast<std::size_t>(p.size()) + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
  ::close(fd);
}

// A FIFO opened for reading would wait for a writer for ever: nothing may open it, and the
// run must end.
TEST_F(FolderReport, EntriesNamedJpgThatAreNoFileFailWithTheirKindInFolderModeAndInAList) {
  const QString a = Jpeg(QStringLiteral("a.jpg"));
  const QString fifo = Src() + QStringLiteral("/fifo.jpg");
  const QString sock = Src() + QStringLiteral("/sock.jpg");
  const QString dev = Src() + QStringLiteral("/dev.jpg");
  const QString lost = Src() + QStringLiteral("/photo.jpg");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
  MakeSocket(sock);
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), dev));
  ASSERT_TRUE(QFile::link(QStringLiteral("gone.jpg"), lost));

  const QString notAFile = QStringLiteral("无效的文件格式：不是普通文件");
  const std::vector<std::pair<QString, QString>> expected = {
      {a, QString()},
      {dev, notAFile + QStringLiteral("（字符设备）")},
      {fifo, notAFile + QStringLiteral("（命名管道）")},
      {lost, QStringLiteral("链接的目标不存在：") + lost},
      {sock, notAFile + QStringLiteral("（套接字）")},
  };
  QByteArray list;
  for (const auto& [path, reason] : expected) list += QFile::encodeName(path) + '\n';

  const Ran fromFolder = Run({QStringLiteral("--json"), Src(), Out()});
  const Ran fromList = Run({QStringLiteral("--json"), QStringLiteral("--list"), QStringLiteral("-"), Out()}, -1, list);
  for (const Ran* ran : {&fromFolder, &fromList}) {
    SCOPED_TRACE(ran == &fromFolder ? "folder" : "list");
    EXPECT_EQ(ran->status, 1) << ran->err.toStdString();
    const std::vector<QJsonObject> lines = JsonLines(ran->out);
    ASSERT_EQ(lines.size(), expected.size() + 1) << ran->out.toStdString();
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(lines[i].value("source").toString(), expected[i].first);
      EXPECT_EQ(lines[i].value("ok").toBool(), expected[i].second.isEmpty());
      EXPECT_EQ(lines[i].value("reason").toString(), expected[i].second);
    }
    EXPECT_EQ(lines.back().value("failed").toInt(), 4);
  }
  EXPECT_EQ(QDir(Out()).entryList(QDir::Files), QStringList{QStringLiteral("a.jpg")});
}

}  // namespace
}  // namespace picresize
