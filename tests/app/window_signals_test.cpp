// The real window program and the signals that end a desktop session: a termination and a
// hang-up close the window as its close button does, and the program ends normally; one
// that was ignored when the program started stays ignored.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <csignal>
#include <cstring>

namespace {

// Whether the program has taken `signal` to read it: bit signal-1 of SigBlk in /proc.
bool Blocks(qint64 pid, int signal) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("SigBlk:")) return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
  }
  return false;
}

// Starts the window on the offscreen platform with `ignored` ignored (0: none) and waits
// until it has taken its stop signals; the window is then open or about to be.
void StartWindow(QProcess& process, int ignored = 0) {
  process.setChildProcessModifier([ignored] {
    for (const int signal : {SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
    if (ignored != 0) std::signal(ignored, SIG_IGN);
  });
  process.setProgram(QStringLiteral(PICRESIZE_WINDOW_PROGRAM));
  process.start();
  ASSERT_TRUE(process.waitForStarted());
  const int watched = ignored == SIGTERM ? SIGHUP : SIGTERM;
  for (int tries = 0; tries < 1000 && !Blocks(process.processId(), watched); ++tries) process.waitForFinished(10);
  ASSERT_TRUE(Blocks(process.processId(), watched));
}

TEST(WindowSignals, ATerminationOrAHangUpClosesTheWindowAndTheProgramEndsNormally) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    QProcess process;
    StartWindow(process);
    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), signal), 0);
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
  }
}

TEST(WindowSignals, AHangUpIgnoredAtStartStaysIgnored) {
  QProcess process;
  StartWindow(process, SIGHUP);
  EXPECT_FALSE(Blocks(process.processId(), SIGHUP));
  ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGHUP), 0);
  EXPECT_FALSE(process.waitForFinished(500));
  EXPECT_EQ(process.state(), QProcess::Running);
  ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGTERM), 0);
  ASSERT_TRUE(process.waitForFinished(30000));
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0);
}

}  // namespace
