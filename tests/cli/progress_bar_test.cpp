// The terminal's progress line: what it says, and that it always fits the terminal.
#include <gtest/gtest.h>

#include <string>

#include "cli/progress_bar.h"

namespace picresize::cli {
namespace {

// Made on first use: the embedded translation is registered by a static initializer.
const CliTexts& Chinese() {
  static const CliTexts texts(Language::kChinese);
  return texts;
}
const CliTexts& English() {
  // Built on the first call and kept until the program ends, so the reference stays good.
  static const CliTexts texts(Language::kEnglish);
  return texts;
}

TEST(ProgressLine, SaysDoneOfTotalTheRateAndTheTimeLeft) {
  const std::string line = ProgressLine(5, 20, 10.0, 100, Chinese());
  // rfind from position 0 can match only at the start, so this asks that the line begin with the
  // count.
  EXPECT_EQ(line.rfind("5/20 [", 0), 0u) << line;
  EXPECT_NE(line.find("0.5 张/秒"), std::string::npos) << line;
  EXPECT_NE(line.find("剩余 0:30"), std::string::npos) << line;  // 15 left at 0.5 a second
}

TEST(ProgressLine, NothingDoneYetHasNoRate) {
  // With nothing done the rate would be 0 and the time left a division by it, so both read as
  // dashes although 3 seconds have passed.
  const std::string line = ProgressLine(0, 20, 3.0, 100, Chinese());
  EXPECT_NE(line.find("-- 张/秒"), std::string::npos) << line;
  EXPECT_NE(line.find("剩余 --"), std::string::npos) << line;
}

TEST(ProgressLine, InEnglish) {
  const std::string line = ProgressLine(5, 20, 10.0, 100, English());
  EXPECT_EQ(line.rfind("5/20 [", 0), 0u) << line;
  EXPECT_NE(line.find("]  0.5/s  0:30 left"), std::string::npos) << line;
  EXPECT_NE(ProgressLine(0, 20, 3.0, 100, English()).find("--/s  -- left"), std::string::npos);
}

TEST(ProgressLine, TheBarFillsWithTheWorkDone) {
  const auto filled = [](const std::string& line) {
    const std::size_t open = line.find('['), close = line.find(']');
    return std::count(line.begin() + static_cast<std::ptrdiff_t>(open), line.begin() + static_cast<std::ptrdiff_t>(close), '=');
  };
  const std::string none = ProgressLine(0, 10, 1, 100, Chinese());
  const std::string half = ProgressLine(5, 10, 1, 100, Chinese());
  const std::string all = ProgressLine(10, 10, 1, 100, Chinese());
  // The width between the brackets comes from the full line and is held against the half line too,
  // whose count 5/10 is a character shorter than 10/10.
  const std::size_t inside = all.find(']') - all.find('[') - 1;
  EXPECT_EQ(filled(none), 0);
  // Whole-number division: a bar 21 wide must show 10 marks at half.
  EXPECT_EQ(static_cast<std::size_t>(filled(half)), inside / 2);
  EXPECT_EQ(static_cast<std::size_t>(filled(all)), inside);
  EXPECT_NE(all.find("剩余 0:00"), std::string::npos) << all;
}

TEST(ProgressLine, FitsEveryTerminalWidth) {
  for (const CliTexts* texts : {&Chinese(), &English()}) {
  for (int columns = 1; columns <= 200; ++columns) {
    // These reach a line with no rate, a very long time left (7 in 12.5 seconds is 0.56 a second,
    // so over 61 hours) and a finished run.
    for (std::size_t done : {0u, 7u, 123456u}) {
      const std::string line = ProgressLine(done, 123456, 12.5, columns, *texts);
      const std::string count = std::to_string(done) + "/123456";
      EXPECT_EQ(line.rfind(count, 0), 0u) << columns;
      // The count is kept even where it does not fit: "7/123456" is 8 wide, so up to 8 columns
      // only the start is checked. From 9 on the line must stay below the width, leaving the last
      // column free.
      if (columns > TerminalWidth(count)) {
        EXPECT_LT(TerminalWidth(line), columns) << columns << ": " << line;
      }
    }
  }
  }
}

TEST(TerminalWidth, CountsChineseCharactersTwice) {
  EXPECT_EQ(TerminalWidth("abc"), 3);
  // Two wide characters make 4, the space and "0:07" make 5; the same text is 7 characters and 11
  // bytes, so neither of those counts would do.
  EXPECT_EQ(TerminalWidth("剩余 0:07"), 9);
  EXPECT_EQ(TerminalWidth("张/秒"), 5);
  EXPECT_EQ(TerminalWidth("（）"), 4);
}

TEST(Duration, ReadsAsAClock) {
  const std::pair<double, const char*> rows[] = {
      {0, "0:00"}, {7.4, "0:07"}, {59.6, "1:00"}, {754, "12:34"}, {3723, "1:02:03"}, {-3, "0:00"},
  };
  // Rounding comes before the split into minutes, so 59.6 gives 1:00 and not 0:60; 3723 is 3600 +
  // 2 * 60 + 3, and a negative time reads as zero.
  for (const auto& [seconds, text] : rows) EXPECT_EQ(Duration(seconds), text) << seconds;
}

}  // namespace
}  // namespace picresize::cli
