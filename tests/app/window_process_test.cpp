// "处理图片": the settings check through the button, up to the batch's entry point.
#include <QSignalSpy>
#include <QTest>
#include <optional>

#include "window_fixture.h"

namespace picresize::testing {
namespace {

// One row of the settings table: the texts put into the four boxes, whether the list holds a
// picture, and the outcome. A row with a message expects that single box and an unchanged window;
// a row without one expects one batchRequested signal that carries W and H.
struct CheckCase {
  const char* name;
  const char16_t* source;  // nullptr: no folder chosen
  const char16_t* dest;
  const char16_t* width;
  const char16_t* height;
  bool pictures;            // the list holds one picture, else it is empty
  const char16_t* message;  // nullptr: the check passes
  // Read only when message is nullptr. The width stays a real number while the height is rounded
  // to an integer, hence the two types.
  double W = 0;
  int H = 0;
};

// Rows must point at these arrays rather than repeat the text, since the test recognises kNone by
// its address.
constexpr char16_t kSource[] = u"请选择图片文件夹\uFF01";
constexpr char16_t kDest[] = u"请选择保存文件夹\uFF01";
constexpr char16_t kWidth[] = u"请输入处理后图片宽度\uFF01";
constexpr char16_t kHeight[] = u"请输入处理后图片高度\uFF01";
constexpr char16_t kNone[] = u"文件夹中没有找到 .jpg 图片文件";
constexpr char16_t kPixels[] = u"处理后图片不能超过 100,000,000 像素\uFF01";

// When several settings are bad, the message of the last one in the order source, destination,
// width, height, pixels is shown: AllFourBad expects kHeight, NoSourceAndTooManyPixels expects
// kPixels. The empty list is told only once the settings pass. Height ties round to even: 1.5 and
// 2.5 both give 2, and 0.5 gives 0, which is refused. &H12C is 256 + 44 = 300. 10000 x 10001 is
// 100,010,000, just over the pixel limit, though each side alone is accepted.
const CheckCase kCases[] = {
    {"Defaults", u"S", u"D", u"300", u"400", true, nullptr, 300, 400},
    {"BlanksInsideDigits", u"S", u"D", u"3 0 0", u"400", true, nullptr, 300, 400},
    {"Hexadecimal", u"S", u"D", u"&H12C", u"1.5", true, nullptr, 300, 2},
    {"HeightTieToEven", u"S", u"D", u"300", u"2.5", true, nullptr, 300, 2},
    {"WidthKeptUnrounded", u"S", u"D", u"299.75", u"400", true, nullptr, 299.75, 400},
    {"NoSource", nullptr, u"D", u"300", u"400", true, kSource},
    {"NoDest", u"S", nullptr, u"300", u"400", true, kDest},
    {"WidthLetters", u"S", u"D", u"abc", u"400", true, kWidth},
    {"WidthEmpty", u"S", u"D", u"", u"400", true, kWidth},
    {"WidthNegative", u"S", u"D", u"-5", u"400", true, kWidth},
    {"HeightHalfRoundsToZero", u"S", u"D", u"300", u"0.5", true, kHeight},
    {"FoldersAndWidthMissing", nullptr, nullptr, u"", u"400", true, kWidth},
    {"AllFourBad", nullptr, nullptr, u"x", u"0", true, kHeight},
    {"BadSettingsBeforeEmptyList", u"S", nullptr, u"300", u"400", false, kDest},
    {"EmptyList", u"S", u"D", u"300", u"400", false, kNone},
    // Sizes that cannot give a picture.
    {"WidthRoundsToNoPixel", u"S", u"D", u"0.3", u"400", true, kWidth},
    {"LargestJpegWidth", u"S", u"D", u"65500", u"400", true, nullptr, 65500, 400},
    {"WidthBeyondJpeg", u"S", u"D", u"65501", u"400", true, kWidth},
    {"HeightBeyondJpeg", u"S", u"D", u"300", u"65501", true, kHeight},
    {"TooManyPixels", u"S", u"D", u"10000", u"10001", true, kPixels},
    {"TooManyPixelsOfFineSides", u"S", u"D", u"20000", u"20000", true, kPixels},
    {"NoSourceAndTooManyPixels", nullptr, u"D", u"20000", u"20000", true, kPixels},
    {"WidthOutOfRealRange", u"S", u"D", u"1e400", u"400", true, kWidth},
    {"HeightOutOfIntRange", u"S", u"D", u"300", u"3e9", true, kHeight},
};

class ProcessTest : public WindowTest, public ::testing::WithParamInterface<CheckCase> {
 protected:
  // Sets the four boxes and a list with one picture or none, as discovery leaves it.
  void Arrange(const CheckCase& k) {
    const QString folder = k.pictures ? Tree({QStringLiteral("a.jpg")}) : Tree({});
    // Lists the pictures without the source box, so a row with no source can still have a full
    // list. It also enables the start button, even for an empty folder.
    window->DetectPictureFiles(folder);
    ASSERT_TRUE(messageBox.shown.empty());
    // A nullptr must not reach fromUtf16 as text; it becomes a null string, which leaves the box
    // empty.
    const auto text = [](const char16_t* t) { return t ? QString::fromUtf16(t) : QString(); };
    c().txbSource->setText(text(k.source));
    // A destination is a real folder, beside the picture: the batch starts only into one.
    const QString dest = text(k.dest);
    if (!dest.isEmpty()) QDir(folder).mkpath(dest);
    // An empty destination stays empty. With the root put in front it would name an existing
    // folder, and the NoDest row would no longer test a missing one.
    c().txbDest->setText(dest.isEmpty() ? dest : folder + QLatin1Char('/') + dest);
    c().txbWidth->setText(text(k.width));
    c().txbHeight->setText(text(k.height));
  }
};

TEST_P(ProcessTest, ShowsOneMessageOrHandsWAndHToTheBatch) {
  const CheckCase& k = GetParam();
  Arrange(k);
  // The spy records only signals sent after it is attached, so it comes before the click.
  QSignalSpy started(window.get(), &app::FrmProcess::batchRequested);
  const WindowSnapshot before = Snapshot();

  // A real click: the button is enabled by the discovery above.
  ASSERT_TRUE(c().cmdProcess->isEnabled());
  QTest::mouseClick(c().cmdProcess, Qt::LeftButton);

  if (k.message) {
    // Stops here on a wrong count, because front() of an empty vector is undefined.
    ASSERT_EQ(messageBox.shown.size(), 1u);
    const ShownMessage& m = messageBox.shown.front();
    EXPECT_EQ(m.prompt, QString::fromUtf16(k.message));
    // Compares addresses, not characters. The empty list has its own box, with the plain OK style
    // and no title given.
    const bool emptyList = k.message == kNone;
    EXPECT_EQ(m.style, emptyList ? kStyleOkOnly : kStyleInformation);
    EXPECT_EQ(m.title, emptyList ? std::nullopt : std::optional(QString::fromUtf16(u"提示")));
    EXPECT_EQ(started.count(), 0);
    EXPECT_EQ(Snapshot(), before);  // a refused check changes nothing
  } else {
    EXPECT_TRUE(messageBox.shown.empty());
    ASSERT_EQ(started.count(), 1);
    // Exact comparison works because the expected widths, 299.75 included, have exact binary
    // values.
    EXPECT_EQ(started.front().at(0).toDouble(), k.W);
    EXPECT_EQ(started.front().at(1).toInt(), k.H);
  }
}

// The row names become test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, ProcessTest, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Only the destination is bad here: width and height keep their start values, 300 and 400. The
// state is set after discovery, which rebuilds the list and the picture count.
TEST_F(WindowTest, RefusedCheckChangesNothingAfterABatchAndASelection) {
  window->DetectPictureFiles(Tree({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}));
  // A state that a finished batch leaves: counts, picture, a selected entry, ticked box.
  job::ProcessState& st = window->processState();
  st.intProcessedCount = 2;
  st.intErrorCount = 1;
  st.strCurrentPicture = In(QStringLiteral("b.jpg"));
  // In a single-selection list, making an entry current also selects it; row 1 is b.jpg.
  c().lstPictureList->setCurrentIndex(window->pictureList().index(1));
  c().txbSource->setText(dir.path());
  c().txbDest->setText(QString());
  QSignalSpy started(window.get(), &app::FrmProcess::batchRequested);
  const WindowSnapshot before = Snapshot();
  // Makes sure that there is a selection to lose, or the later comparison would prove nothing
  // about it.
  ASSERT_EQ(before.selection.size(), 1);

  window->cmdProcess_Click();

  ASSERT_EQ(messageBox.shown.size(), 1u);
  EXPECT_EQ(messageBox.shown.front().prompt, QString::fromUtf16(kDest));
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(started.count(), 0);
}

}  // namespace
}  // namespace picresize::testing
