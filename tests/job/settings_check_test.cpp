/*
 * Runs CheckSettings over a table of folder, width and height texts, list counts and output types,
 * and compares the answer: either the settings to use or one refusal with its message. The small
 * builder functions fill in valid values, so a row shows just what it is about. The rows pin down
 * the rounding of sizes, the side limits of each type, the pixel limit, and which message wins
 * when several things are wrong. Two short tests after the table cover a very long list and the
 * text of a folder failure.
 */
#include "job/settings_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/failure.h"

namespace picresize::job {
namespace {

// These texts are compared word for word with the refusal's Chinese text. They must stay above
// kCases, which copies them while the file's globals are initialized in order.
const QString kWidthMsg = QStringLiteral("请输入处理后图片宽度！");
const QString kHeightMsg = QStringLiteral("请输入处理后图片高度！");
const QString kSourceMsg = QStringLiteral("请选择图片文件夹！");
const QString kDestMsg = QStringLiteral("请选择保存文件夹！");
// The table test also looks at this text to decide which style and title to expect.
const QString kEmptyMsg = QStringLiteral("文件夹中没有找到 .jpg 图片文件");
// Outranks a missing folder but not a bad side: 20000 by 20000 is 400,000,000 pixels and gives
// this message even without a source, while a width of "x" with height 20000 keeps the width
// message.
const QString kPixelsMsg = QStringLiteral("处理后图片不能超过 100,000,000 像素！");

struct CheckCase {
  // Becomes part of the test's name, so it may hold only ASCII letters, digits and underscores and
  // must be unique in the table.
  std::string name;
  // Source folder, destination folder, width and height, in that order, as typed.
  SettingsTexts texts;
  // Number of pictures in the list; 0 is refused when all else passes.
  std::int64_t listCount;
  // Either the settings that pass, or the message shown (settings messages: style 64, "提示").
  std::optional<BatchSettings> pass;
  // Stays empty in a row that passes and is not looked at there.
  QString message;
  std::string saveType = ".jpg";
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CheckCase. A failing row then prints its name instead of raw bytes.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

// Both folders are set and the list has 5 pictures. W is the width expected back unrounded, H the
// height already rounded to an integer.
CheckCase Pass(std::string name, const char* w, const char* h, double W, std::int32_t H) {
  return {std::move(name), {"/src", "/dst", QString::fromUtf8(w), QString::fromUtf8(h)}, 5,
          BatchSettings{W, H}, {}};
}
// Takes the whole set of texts, so that a row can leave a folder empty as well.
CheckCase Refuse(std::string name, SettingsTexts texts, QString message, std::int64_t count = 5) {
  return {std::move(name), std::move(texts), count, std::nullopt, std::move(message)};
}
SettingsTexts Sizes(const char* w, const char* h) {
  return {"/src", "/dst", QString::fromUtf8(w), QString::fromUtf8(h)};
}
// Wraps a finished row to change its output type; rows without it are checked as ".jpg".
CheckCase As(const char* saveType, CheckCase c) {
  c.saveType = saveType;
  return c;
}

class CheckSettingsTable : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckSettingsTable, GivesTheExpectedAnswer) {
  const CheckCase& c = GetParam();
  const SettingsCheck got = CheckSettings(c.texts, c.listCount, c.saveType);
  // A row expects either settings or a refusal. This branch returns, so everything below is about
  // refusals.
  if (c.pass) {
    // The streamed text is evaluated only if the assertion fails. That matters because std::get
    // would throw when the answer does hold settings.
    ASSERT_TRUE(std::holds_alternative<BatchSettings>(got))
        << std::get<SettingsRefusal>(got).reason.Text(Language::kChinese);
    // Exact comparison is intended: "299.7" must come back as the same double as the literal, not
    // rounded to 300.
    EXPECT_EQ(std::get<BatchSettings>(got).W, c.pass->W);
    EXPECT_EQ(std::get<BatchSettings>(got).H, c.pass->H);
    return;
  }
  ASSERT_TRUE(std::holds_alternative<SettingsRefusal>(got));
  const SettingsRefusal& r = std::get<SettingsRefusal>(got);
  // The window's words of the refusal's kind.
  EXPECT_EQ(r.reason.Text(Language::kChinese), c.message.toStdString());
  if (c.message == kEmptyMsg) {
    // The empty list is the one refusal with style 0 and no title.
    EXPECT_EQ(r.style, 0);
    EXPECT_FALSE(r.titled);
  } else {
    EXPECT_EQ(r.style, 64);
    EXPECT_TRUE(r.titled);
  }
  // No hidden state: asking again gives the same answer.
  const SettingsCheck again = CheckSettings(c.texts, c.listCount, c.saveType);
  ASSERT_TRUE(std::holds_alternative<SettingsRefusal>(again));
  EXPECT_EQ(std::get<SettingsRefusal>(again).reason.kind, r.reason.kind);
}

// Halves round to the even neighbour: 1.5 and 2.5 both give 2, 3.5 gives 4, and 0.5 gives 0, which
// is refused. Limits apply after rounding, so a JPEG width of 65500.5 counts as 65500 and passes.
// The area uses rounded sides too: 65500 * 1526 = 99,953,000 passes and 65500 * 1527 = 100,018,500
// doesn't, while 10000.6 by 10000 counts as 10001 * 10000 = 100,010,000 and is refused.
const std::vector<CheckCase> kCases = {
    Pass("Defaults", "300", "400", 300, 400),
    Pass("BlanksBetweenDigits", "3 0 0", "4 0 0", 300, 400),
    Pass("TrailingUnit", "300px", "400px", 300, 400),
    Pass("Hexadecimal", "&H12C", "&H190", 300, 400),
    Pass("WidthKeptUnrounded", "299.7", "400", 299.7, 400),
    Pass("HeightRoundsHalfUpToEven", "300", "1.5", 300, 2),
    Pass("HeightRoundsHalfDownToEven", "300", "2.5", 300, 2),
    Pass("HeightRoundsOddHalfUp", "300", "3.5", 300, 4),
    Pass("WidthJustAboveHalfPixel", "0.51", "400", 0.51, 400),
    Pass("HundredMillionPixelsExactly", "10000", "10000", 10000, 10000),
    Refuse("WidthLetters", Sizes("abc", "400"), kWidthMsg),
    Refuse("WidthEmpty", Sizes("", "400"), kWidthMsg),
    Refuse("WidthBlanksOnly", Sizes(" \t", "400"), kWidthMsg),
    Refuse("WidthNegative", Sizes("-5", "400"), kWidthMsg),
    Refuse("WidthZero", Sizes("0", "400"), kWidthMsg),
    Refuse("WidthBelowHalfPixel", Sizes("0.3", "400"), kWidthMsg),
    Refuse("WidthHalfPixelRoundsToZero", Sizes("0.5", "400"), kWidthMsg),
    Refuse("WidthBeyondDoubleRange", Sizes("1e400", "400"), kWidthMsg),
    Refuse("HugeWidthKeepsTheWidthMessage", Sizes("1e300", "400"), kWidthMsg),
    Refuse("HeightHalfRoundsToZero", Sizes("300", "0.5"), kHeightMsg),
    Refuse("HeightEmpty", Sizes("300", ""), kHeightMsg),
    Refuse("HeightNegative", Sizes("300", "-400"), kHeightMsg),
    Refuse("HeightBeyondInt32", Sizes("300", "3e9"), kHeightMsg),
    Refuse("HeightBelowInt32", Sizes("300", "-3e9"), kHeightMsg),
    Refuse("HeightBeyondDoubleRange", Sizes("300", "1e400"), kHeightMsg),
    Refuse("HeightInInt32ButTooLarge", Sizes("300", "2147483647"), kHeightMsg),
    // A JPEG side is at most 65500 (libjpeg's own limit), checked on the rounded width.
    Pass("JpegLargestWidth", "65500", "1526", 65500, 1526),
    Pass("JpegWidthRoundingDownToTheLimit", "65500.5", "1526", 65500.5, 1526),
    Pass("JpegLargestHeight", "1526", "65500", 1526, 65500),
    Refuse("JpegWidthAboveItsLimit", Sizes("65501", "400"), kWidthMsg),
    Refuse("JpegWidthRoundingAboveItsLimit", Sizes("65500.6", "400"), kWidthMsg),
    Refuse("JpegWidthAtTheLargestSide", Sizes("65535", "1"), kWidthMsg),
    Refuse("JpegHeightAboveItsLimit", Sizes("400", "65501"), kHeightMsg),
    Refuse("JpegHeightAtTheLargestSide", Sizes("1", "65535"), kHeightMsg),
    // The other types write every side up to 65535.
    As(".png", Pass("PngWidthThatRoundsToTheLargestSide", "65535.4", "1525", 65535.4, 1525)),
    As(".png", Pass("PngWidthHalfBelowTheLimitRoundsToEven", "65534.5", "1525", 65534.5, 1525)),
    As(".gif", Pass("GifLargestSides", "65535", "1525", 65535, 1525)),
    As(".tiff", Pass("TiffLargestHeight", "1525", "65535", 1525, 65535)),
    As(".bmp", Pass("BmpLargestSides", "65535", "1525", 65535, 1525)),
    As(".png", Refuse("PngWidthAboveLargestSide", Sizes("65536", "400"), kWidthMsg)),
    As(".png", Refuse("PngWidthRoundingAboveLargestSide", Sizes("65535.5", "400"), kWidthMsg)),
    As(".gif", Refuse("GifHeightAboveLargestSide", Sizes("300", "65536"), kHeightMsg)),
    As(".tiff", Refuse("TiffWidthAboveLargestSide", Sizes("65536", "1"), kWidthMsg)),
    As(".bmp", Refuse("BmpHeightAboveLargestSide", Sizes("1", "65536"), kHeightMsg)),
    // More than 100,000,000 pixels has its own message, once both sides are fine.
    Refuse("AreaAboveHundredMillion", Sizes("10000", "10001"), kPixelsMsg),
    Refuse("AreaOfTwoFineSides", Sizes("20000", "20000"), kPixelsMsg),
    Refuse("AreaUsesTheRoundedWidth", Sizes("10000.6", "10000"), kPixelsMsg),
    Refuse("AreaAboveHundredMillionAtLargestJpegWidth", Sizes("65500", "1527"), kPixelsMsg),
    As(".png", Refuse("AreaAboveHundredMillionAtLargestWidth", Sizes("65535", "1526"), kPixelsMsg)),
    Refuse("TooTallForJpegKeepsTheHeightMessage", Sizes("2000", "65501"), kHeightMsg),
    Refuse("TooWideForJpegKeepsTheWidthMessage", Sizes("65501", "2000"), kWidthMsg),
    // Precedence: every test runs and the last failing one wins.
    Refuse("SourceOnly", {"", "/dst", "300", "400"}, kSourceMsg),
    Refuse("DestOnly", {"/src", "", "300", "400"}, kDestMsg),
    Refuse("BothFoldersMissing", {"", "", "300", "400"}, kDestMsg),
    Refuse("FoldersAndWidthMissing", {"", "", "", "400"}, kWidthMsg),
    Refuse("AllFourBad", {"", "", "", ""}, kHeightMsg),
    Refuse("WidthAndHeightBad", Sizes("-1", "0"), kHeightMsg),
    Refuse("BadWidthAndTooTallHeight", Sizes("0", "70000"), kHeightMsg),
    Refuse("SourceMissingAndHeightBad", {"", "/dst", "300", "x"}, kHeightMsg),
    Refuse("SourceMissingAndAreaTooLarge", {"", "/dst", "20000", "20000"}, kPixelsMsg),
    Refuse("BadWidthAndAreaOfTheRest", Sizes("x", "20000"), kWidthMsg),
    // The empty list counts only once the four settings pass.
    Refuse("EmptyList", Sizes("300", "400"), kEmptyMsg, 0),
    Refuse("BadSettingsAndEmptyList", Sizes("300", ""), kHeightMsg, 0),
    Refuse("AreaTooLargeAndEmptyList", Sizes("20000", "20000"), kPixelsMsg, 0),
    Refuse("MissingSourceAndEmptyList", {"", "/dst", "300", "400"}, kSourceMsg, 0),
};

// Names each test after its row, so a failure can be found and run alone without counting rows.
INSTANTIATE_TEST_SUITE_P(Cases, CheckSettingsTable, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return row.param.name; });

// The table uses counts of 5 and 0 only; this shows that a large count is no reason to refuse.
TEST(CheckSettings, AMillionEntriesPass) {
  const SettingsCheck got = CheckSettings(Sizes("300", "400"), 1'000'000, ".jpg");
  EXPECT_TRUE(std::holds_alternative<BatchSettings>(got));
}

TEST(Messages, FolderMessageIsPrefixAndPath) {
  // The path follows the prefix directly, with no quotes or blank between them.
  EXPECT_EQ(Failure(FailureKind::kCannotOpenFolder, "/a/b").Text(Language::kChinese), "无法打开文件夹：/a/b");
}

}  // namespace
}  // namespace picresize::job
