// SavePic: the pointer on every way out, and the error report exactly as the window shows it.
#include <gtest/gtest.h>

#include "app/save_pic.h"
#include "platform/failure.h"
#include "tests/imaging/test_pictures.h"
#include "tests/fakes/fake_busy_pointer.h"
#include "tests/fakes/fake_message_box.h"

namespace picresize::testing {
namespace {

using app::SavePic;

// Runs SavePic with a recording message box and pointer and a temporary folder. Whether the save
// succeeds or fails, the pointer must go to 11 and then back to 0, and a failure must reach the
// caller in the returned Status. Only some failures also open the box; for those, onShow samples
// the pointer while the box is up, which proves that it was reset before the report and not after.
struct SaveFixture : ::testing::Test {
  FakeMessageBox box;
  FakeBusyPointer pointer;
  TempDir dir;
  Picture pict = PhotoLike(16, 12);
  // Starts at a value no test expects, so a box that never opened cannot pass for a pointer of 0.
  int pointerWhileBoxOpen = -1;
  void SetUp() override {
    box.onShow = [this](const ShownMessage&) { pointerWhileBoxOpen = pointer.Pointer(); };
  }
};

TEST_F(SaveFixture, ATypeOutsideTheTableShowsTheReportWithNumberNine) {
  // The type is matched by case: .JPG is refused with number 9, while .jpg saves in the success
  // test below.
  const Status s = SavePic(box, pointer, pict, dir.file("a.jpg"), ".JPG", 80, 24, 6);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.failure().number, 9);
  ASSERT_EQ(box.shown.size(), 1u);
  EXPECT_EQ(box.shown[0].prompt, QStringLiteral("在保存图片的过程中发生错误:\r\n\r\n错误号:  9\r\n错误描述:  下标越界"));
  EXPECT_EQ(box.shown[0].style, 64);
  EXPECT_EQ(box.shown[0].title, std::optional<QString>(QStringLiteral("错误")));
  EXPECT_EQ(pointer.changes, (std::vector<int>{11, 0}));
  EXPECT_EQ(pointerWhileBoxOpen, 0);
  EXPECT_TRUE(dir.names().empty());
}

TEST_F(SaveFixture, AFailingBitmapWriterIsReported) {
  const Status s = SavePic(box, pointer, pict, dir.file("missing/a.bmp"), ".bmp", 80, 24, 6);
  ASSERT_FALSE(s.ok());
  ASSERT_EQ(box.shown.size(), 1u);
  // Only the text up to the description is compared, so the wording after number 76 is left open.
  EXPECT_TRUE(box.shown[0].prompt.startsWith(QStringLiteral("在保存图片的过程中发生错误:\r\n\r\n错误号:  76\r\n错误描述:  ")));
  EXPECT_EQ(pointerWhileBoxOpen, 0);
  EXPECT_EQ(pointer.changes, (std::vector<int>{11, 0}));
}

TEST_F(SaveFixture, AFailingEncoderShowsNothingButTellsTheCaller) {
  for (const char* type : {".jpg", ".png", ".gif", ".tiff"}) {
    // The fixture lives through the whole loop; uncleared, the second type would see 11, 0, 11, 0.
    // The box's list is left to grow, so the check after the loop covers all four types.
    pointer.changes.clear();
    const Status s = SavePic(box, pointer, pict, dir.file(std::string("missing/a") + type), type, 80, 24, 6);
    ASSERT_FALSE(s.ok()) << type;
    EXPECT_EQ(s.failure().number, failure_number::kPathNotFound);
    EXPECT_EQ(pointer.changes, (std::vector<int>{11, 0})) << type;
  }
  EXPECT_TRUE(box.shown.empty());
}

TEST_F(SaveFixture, ASuccessfulSaveWritesTheFileQuietly) {
  const Status s = SavePic(box, pointer, pict, dir.file("a.jpg"), ".jpg", 80, 24, 6);
  ASSERT_TRUE(s.ok());
  EXPECT_TRUE(box.shown.empty());
  EXPECT_EQ(pointer.changes, (std::vector<int>{11, 0}));
  EXPECT_EQ(dir.names(), std::vector<std::string>{"a.jpg"});
}

TEST(SaveErrorReport, ShowsNegativeNumbersWithTheirSign) {
  Failure negative(FailureKind::kInternal);
  negative.number = -2147;
  EXPECT_EQ(app::SaveErrorReport(negative),
            QStringLiteral("在保存图片的过程中发生错误:\r\n\r\n错误号:  -2147\r\n错误描述:  内部错误"));
}

}  // namespace
}  // namespace picresize::testing
