// The one table of failure words: every kind worded in both languages, codes that scripts can
// rely on, and the man page listing every code.
#include "platform/failure_words.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "platform/failure.h"

namespace picresize {
namespace {

constexpr auto kFirst = static_cast<int>(FailureKind::kFileNotFound);
constexpr auto kLast = static_cast<int>(FailureKind::kUsage);

// ASCII words that a Chinese text may hold: format and unit names, never library English.
const std::set<std::string> kNamesInChinese = {"JPEG", "GIF", "BMP", "PNG", "TIFF", "GiB", "jpg", "EXIF", "XMP", "IPTC"};

TEST(FailureWords, EveryKindIsWordedInBothLanguagesWithAStableCode) {
  const std::regex code("[a-z]+(-[a-z]+)*");
  const std::regex asciiWord("[A-Za-z]{3,}");
  for (int k = kFirst; k <= kLast; ++k) {
    const FailureWords& w = WordsOf(static_cast<FailureKind>(k));
    SCOPED_TRACE(std::string(w.code) + " " + std::string(w.chinese));
    EXPECT_EQ(static_cast<int>(w.kind), k);
    // A folder left out of the walk is told with the code of its reason, its own words around it.
    if (w.kind != FailureKind::kCannotReadFolder) {
      EXPECT_TRUE(std::regex_match(std::string(w.code), code));
    }
    EXPECT_FALSE(w.chinese.empty());
    EXPECT_FALSE(w.english.empty());
    // A detail goes to the same place in both languages.
    EXPECT_EQ(w.chinese.find("{}") == std::string_view::npos, w.english.find("{}") == std::string_view::npos);
    const std::string chinese(w.chinese);
    for (std::sregex_iterator it(chinese.begin(), chinese.end(), asciiWord), end; it != end; ++it) {
      EXPECT_TRUE(kNamesInChinese.count(it->str())) << it->str();
    }
    for (const char c : w.english) EXPECT_GE(static_cast<signed char>(c), 0) << "English text is ASCII";
  }
}

TEST(FailureWords, TheDetailGoesInItsPlaceOrAfterAColon) {
  EXPECT_EQ(FailureText(FailureKind::kFileNotFound, Language::kChinese, "/a/b.jpg"), "文件未找到：/a/b.jpg");
  EXPECT_EQ(FailureText(FailureKind::kFileNotFound, Language::kEnglish, "/a/b.jpg"), "file not found: /a/b.jpg");
  EXPECT_EQ(FailureText(FailureKind::kEndsEarly, Language::kChinese, "GIF"), "图片数据不完整：GIF 文件提前结束");
  EXPECT_EQ(FailureText(FailureKind::kEndsEarly, Language::kEnglish, "GIF"),
            "picture data incomplete: the GIF file ends early");
  EXPECT_EQ(FailureText(FailureKind::kEmptyFile, Language::kChinese), "无效的文件格式：文件是空的");
  const Failure list(FailureKind::kListUnreadable, "l.txt", FailureKind::kPermissionDenied);
  EXPECT_EQ(list.Text(picresize::Language::kChinese), "无法读取列表文件：l.txt（没有权限）");
  EXPECT_EQ(list.Text(Language::kEnglish), "cannot read the list file: l.txt (permission denied)");
  EXPECT_EQ(list.code(), "list-unreadable");
}

TEST(FailureWords, AKeptWarningsNotesAreWordedInEachLanguage) {
  constexpr Language zh = Language::kChinese;
  Failure kept;
  kept.AddNotes({{FailureKind::kExifNotKept},
                 NoteWithReason(FailureKind::kModificationTimeNotKept,
                                Failure(FailureKind::kPermissionDenied, "/p/a.jpg"))});
  EXPECT_EQ(kept.Text(zh), "EXIF 数据无法读取，未保留；修改时间未保留：没有权限：/p/a.jpg");
  EXPECT_EQ(kept.Text(Language::kEnglish),
            "metadata not kept: EXIF data cannot be read, not kept; "
            "modification time not kept: permission denied: /p/a.jpg");
  EXPECT_EQ(kept.code(), "metadata-not-kept");

  Failure decoded(FailureKind::kJpegBadData);  // a decoder's warning with a note beside it
  decoded.AddNotes({{FailureKind::kXmpTooLarge}});
  EXPECT_EQ(decoded.Text(Language::kEnglish), "picture data corrupt: bad JPEG data; XMP data too large, not kept");
  EXPECT_EQ(decoded.Text(zh), FailureText(FailureKind::kJpegBadData, zh) + "；XMP 数据过大，未保留");
  EXPECT_EQ(decoded.code(), WordsOf(FailureKind::kJpegBadData).code);
}

TEST(FailureWords, TheManPageListsEveryCode) {
  std::ifstream page(PICRESIZE_SOURCE_DIR "/man/picresize-batch.1");
  ASSERT_TRUE(page.good());
  std::stringstream text;
  text << page.rdbuf();
  const std::string man = text.str();
  std::stringstream codes(AllCodes("\n"));
  int count = 0;
  for (std::string code; std::getline(codes, code); ++count) {
    // Each code is an item of the list: ".TP\n.B code", hyphens escaped as roff wants them.
    std::string roff;
    for (const char c : code) roff += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(man.find(".B " + roff + "\n"), std::string::npos) << code;
  }
  EXPECT_GE(count, 20);
}

}  // namespace
}  // namespace picresize
