// "处理图片" with a destination that the batch could not use: the refusal shows with the
// path, and no batch starts (no entry marked, no control or timer touched, nothing written).
#include <QImage>
#include <QTimer>
#include <atomic>
#include <functional>
#include <chrono>
#include <new>
#include <stdexcept>
#include <thread>
#include <QTest>

#include "window_fixture.h"

namespace picresize::testing {
namespace {

struct DestinationCase {
  const char* name;
  const char* dest;       // relative to the temporary root
  const char* words;      // the refusal's words before the path
  bool failProbe = false; // the folder exists, but no file can be made in it
};

class WindowDestinationTest : public WindowTest, public ::testing::WithParamInterface<DestinationCase> {};

TEST_P(WindowDestinationTest, RefusesBeforeTheBatchAndChangesNothing) {
  const DestinationCase& k = GetParam();
  Tree({QStringLiteral("src/"), QStringLiteral("out/"), QStringLiteral("file.jpg")});
  QImage image(16, 12, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  ASSERT_TRUE(image.save(In(QStringLiteral("src/a.jpg")), "JPG"));
  const QString dest = In(QString::fromUtf8(k.dest));
  if (k.failProbe) folders.FailProbeWrite(QFile::encodeName(dest).toStdString());
  ChooseSource(In(QStringLiteral("src")));
  c().txbDest->setText(dest);
  ASSERT_TRUE(messageBox.shown.empty());
  ASSERT_TRUE(c().cmdProcess->isEnabled());
  const WindowSnapshot before = Snapshot();

  QTest::mouseClick(c().cmdProcess, Qt::LeftButton);
  QTest::qWait(50);  // room for anything that a started batch would do

  ASSERT_EQ(messageBox.shown.size(), 1u);
  EXPECT_EQ(messageBox.shown[0].prompt, QString::fromUtf8(k.words) + dest);
  EXPECT_EQ(messageBox.shown[0].style, 64);
  EXPECT_EQ(messageBox.shown[0].title, QStringLiteral("提示"));
  EXPECT_EQ(Snapshot(), before);
  EXPECT_FALSE(window->BatchRunning());
  EXPECT_EQ(QDir(In(QStringLiteral("out"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Destinations, WindowDestinationTest,
    ::testing::Values(DestinationCase{"Missing", "gone", "无法打开文件夹："},
                      DestinationCase{"AFile", "file.jpg", "无法打开文件夹："},
                      DestinationCase{"InsideAFile", "file.jpg/out", "无法打开文件夹："},
                      DestinationCase{"NotWritable", "out", "无法写入文件夹：", true}),
    [](const ::testing::TestParamInfo<DestinationCase>& row) { return std::string(row.param.name); });

// "处理图片" with one picture listed and a destination that takes it: the check that runs
// aside has work to do and passes.
class WindowCheckAside : public WindowTest {
 protected:
  void ChooseOnePictureAndADestination() {
    Tree({QStringLiteral("src/"), QStringLiteral("out/")});
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(In(QStringLiteral("src/a.jpg")), "JPG"));
    ChooseSource(In(QStringLiteral("src")));
    c().txbDest->setText(In(QStringLiteral("out")));
  }
};

// The destination's check of a long list runs aside: the window goes on running its events
// (timers, repaints) while it works, and the batch starts once it is done. The check here
// waits for a timer of the window's thread, which could never fire if the check held it.
TEST_F(WindowCheckAside, TheDestinationCheckLeavesTheWindowRunning) {
  ASSERT_NO_FATAL_FAILURE(ChooseOnePictureAndADestination());

  std::atomic<bool> ticked{false};
  bool tickedDuringTheCheck = false;
  QTimer tick;
  tick.setSingleShot(true);
  QObject::connect(&tick, &QTimer::timeout, [&] { ticked = true; });
  folders.OnProbeWrite([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!ticked && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    tickedDuringTheCheck = ticked;
  });
  tick.start(0);
  QTest::mouseClick(c().cmdProcess, Qt::LeftButton);
  folders.OnProbeWrite({});
  EXPECT_TRUE(tickedDuringTheCheck);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !messageBox.shown.empty(); }, 60'000));
  EXPECT_TRUE(messageBox.shown.back().prompt.contains(QStringLiteral("本次共处理 1 张图片")));
}

// An exception in the check that runs aside (memory that runs out naming a million
// outputs) would have ended the window from its helper thread: it is refused as a failure to
// start, in the refusals' style, and the window goes on, ready to try again.
TEST_F(WindowCheckAside, AnExceptionInTheCheckIsRefusedAndTheWindowGoesOn) {
  ASSERT_NO_FATAL_FAILURE(ChooseOnePictureAndADestination());
  const struct {
    const char* name;
    std::function<void()> thrower;
    const char* prompt;
  } rows[] = {
      {"out of memory", [] { throw std::bad_alloc(); }, "无法开始处理图片：内存不足"},
      {"any other", [] { throw std::length_error("vector::reserve"); }, "无法开始处理图片：内部错误：vector::reserve"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    messageBox.shown.clear();
    const WindowSnapshot before = Snapshot();
    folders.OnProbeWrite(row.thrower);  // on the helper thread, inside the check
    QTest::mouseClick(c().cmdProcess, Qt::LeftButton);
    folders.OnProbeWrite({});
    ASSERT_EQ(messageBox.shown.size(), 1u);
    EXPECT_EQ(messageBox.shown[0].prompt, QString::fromUtf8(row.prompt));
    EXPECT_EQ(messageBox.shown[0].style, 64);
    EXPECT_EQ(messageBox.shown[0].title, QStringLiteral("提示"));
    EXPECT_EQ(Snapshot(), before);
    EXPECT_FALSE(window->BatchRunning());
    EXPECT_TRUE(c().cmdProcess->isEnabled());
  }
  // And the next press runs the batch.
  messageBox.shown.clear();
  QTest::mouseClick(c().cmdProcess, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !messageBox.shown.empty(); }, 60'000));
  EXPECT_TRUE(messageBox.shown.back().prompt.contains(QStringLiteral("本次共处理 1 张图片")));
  EXPECT_TRUE(QFileInfo::exists(In(QStringLiteral("out/a.jpg"))));
}

}  // namespace
}  // namespace picresize::testing
