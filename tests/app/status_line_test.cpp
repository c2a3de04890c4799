// The status line: its text from the job state, and the timer that redraws it.
#include "app/status_text.h"
#include "window_fixture.h"

namespace picresize::testing {
namespace {

struct StatusCase {
  std::int32_t processed;
  std::int32_t count;
  const char16_t* current;
  const char16_t* expected;
};

TEST(StatusTextTest, CountsAndTheCurrentPicture) {
  const StatusCase cases[] = {
      {0, 12, u"", u"图片数量\uFF1A0/12"},
      {0, 0, u"", u"图片数量\uFF1A0/0"},
      {3, 12, u"/p/3.jpg", u"图片数量\uFF1A3/12\u0020\u0020\u0020\u0020当前处理图片\uFF1A/p/3.jpg"},
      {12, 7, u"/p/12.jpg", u"图片数量\uFF1A12/7    当前处理图片\uFF1A/p/12.jpg"},
      {5, 9, u"", u"图片数量\uFF1A5/9"},  // no picture part while none is set
      {-1, 40000, u"", u"图片数量\uFF1A-1/40000"},
      {1000000, 1000000, u"", u"图片数量\uFF1A1000000/1000000"},  // no digit grouping
  };
  for (const StatusCase& k : cases) {
    job::ProcessState state;
    state.intProcessedCount = k.processed;
    state.intPictureCount = k.count;
    state.strCurrentPicture = QString::fromUtf16(k.current);
    EXPECT_EQ(app::StatusText(state), QString::fromUtf16(k.expected)) << k.processed;
  }
}

using StatusLineTest = WindowTest;

TEST_F(StatusLineTest, TimerTickRedrawsTheLineFromTheState) {
  window->processState().intPictureCount = 12;
  window->processState().intProcessedCount = 3;
  window->processState().strCurrentPicture = QStringLiteral("/p/3.jpg");
  EXPECT_EQ(c().lblStatusMsg->text(), QString());  // nothing draws it until asked
  // The timer's own signal, as a tick delivers it.
  ASSERT_TRUE(QMetaObject::invokeMethod(c().Timer1, "timeout", Qt::DirectConnection));
  EXPECT_EQ(c().lblStatusMsg->text(),
            QString::fromUtf16(u"图片数量\uFF1A3/12    当前处理图片\uFF1A/p/3.jpg"));
}

}  // namespace
}  // namespace picresize::testing
