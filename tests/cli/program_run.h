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
#include <vector>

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
