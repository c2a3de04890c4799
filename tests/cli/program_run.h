// Running picresize-batch from a test: the program (PICRESIZE_BATCH_PROGRAM, which the test's
// target defines) started as a child, its standard input fed, what it wrote collected, its
// JSON lines read. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "job/output_record.h"

namespace picresize::testing {

struct Ran {
  int status = -1;
  QByteArray out;
  QByteArray err;
};

// Writes `input` to a started process, closes its standard input and waits for it to end
// (a hang guard only, never a measure of speed).
inline Ran FinishRun(QProcess& process, const QByteArray& input = {}) {
  EXPECT_TRUE(process.waitForStarted());
  if (!input.isEmpty()) process.write(input);
  process.closeWriteChannel();
  EXPECT_TRUE(process.waitForFinished(120000));
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// The program run with `args`, `input` on its standard input.
inline Ran RunBatchProgram(const QStringList& args, const QByteArray& input = {}) {
  QProcess process;
  process.start(QStringLiteral(PICRESIZE_BATCH_PROGRAM), args);
  return FinishRun(process, input);
}

// Each line of `out` as a JSON object; a line that is none fails the test.
inline std::vector<QJsonObject> JsonLines(const QByteArray& out) {
  std::vector<QJsonObject> lines;
  for (const QByteArray& line : out.split('\n')) {
    if (line.isEmpty()) continue;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
    lines.push_back(doc.object());
  }
  return lines;
}

// The files of `folder`, hidden ones too, in name order, all but picresize-batch's record of
// what it wrote there (job/output_record.h): what a run left beside its record.
inline QStringList FilesBesideRecord(const QString& folder) {
  QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  names.removeAll(QString::fromLatin1(job::kRecordFileName.data(), static_cast<qsizetype>(job::kRecordFileName.size())));
  return names;
}

// A standard output that holds the program mid-batch, as a gate: a pipe of one page that the
// test reads only when it chooses. Once the report fills it, the program's next line waits
// in its write, the batch's commits with it, and the workers at their bound ahead of the
// commits: a batch whose report is longer than the pipe cannot end before the test reads,
// however fast the machine. A stop signal sent meanwhile waits in the event loop, which
// reads it as soon as the test lets the report go on.
class HeldOutput {
 public:
  HeldOutput() {
    int ends[2] = {-1, -1};
    EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    read_ = ends[0], write_ = ends[1];
    ::fcntl(write_, F_SETPIPE_SZ, 4096);  // the least a pipe holds: one page
    capacity_ = ::fcntl(write_, F_GETPIPE_SZ);
    EXPECT_GT(capacity_, 0);
  }
  ~HeldOutput() {
    for (const int fd : {read_, write_}) {
      if (fd >= 0) ::close(fd);
    }
  }
  HeldOutput(const HeldOutput&) = delete;
  HeldOutput& operator=(const HeldOutput&) = delete;

  // How many entries make a report that overfills the pipe by `beyond` lines, when each of
  // its lines takes at least `lineBytes`.
  int EntriesBeyond(int lineBytes, int beyond) const { return capacity_ / lineBytes + beyond; }
  // The child's side, from QProcess::setChildProcessModifier: the pipe is its standard output.
  void ToStandardOutput() const { ::dup2(write_, STDOUT_FILENO); }
  // Once the child has started: only it writes now, and the end of its report is seen.
  void Started() {
    ::close(write_);
    write_ = -1;
  }
  // Until the report has begun, that is, the batch is under way (a hang guard only).
  bool WaitForReport() const {
    pollfd ready{read_, POLLIN, 0};
    return ::poll(&ready, 1, 120000) == 1;
  }
  // The whole report, to its end: the program goes on, and ends.
  QByteArray ReadToEnd() const {
    QByteArray all;
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(read_, buffer, sizeof buffer);
      if (got > 0) {
        all.append(buffer, got);
      } else if (got == 0 || errno != EINTR) {
        return all;
      }
    }
  }

 private:
  int read_ = -1, write_ = -1;
  int capacity_ = 0;
};

// A test's own folder, with "src" and "out" in it, for the program's pictures and outputs.
// `pattern` names where the folder goes (QTemporaryDir's template); by default the system's
// temporary folder.
class ProgramFolders : public ::testing::Test {
 protected:
  explicit ProgramFolders(const QString& pattern = QDir::tempPath() + QStringLiteral("/picresize-test-XXXXXX"))
      : tmp_(pattern), root_(tmp_.path()) {}

  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    ASSERT_TRUE(QDir(root_).mkpath(QStringLiteral("src")));
    ASSERT_TRUE(QDir(root_).mkpath(QStringLiteral("out")));
  }

  QString Src() const { return root_ + QStringLiteral("/src"); }
  QString Out() const { return root_ + QStringLiteral("/out"); }

  QTemporaryDir tmp_;
  QString root_;
};

}  // namespace picresize::testing
