/*
 * Gives PictureList paths as raw bytes, some of them not valid UTF-8, and compares what an entry
 * shows with what it keeps. The shown text is a decoded copy in which a bad byte turns into
 * U+FFFD, so only the stored path still names the file. SetPaths starts the list afresh, while
 * SetText and SetReason change one entry and leave its path alone.
 */
#include "job/picture_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace picresize::job {
namespace {

TEST(DisplayPath, ShowsUtf8AndMarksWhatIsNot) {
  EXPECT_EQ(DisplayPath("/图片/a.jpg"), QStringLiteral("/图片/a.jpg"));
  // The literal is split after \xFF because a hex escape takes in every hex digit that follows,
  // and the a of a.jpg is one.
  const QString shown = DisplayPath("/x/\xFF" "a.jpg");
  EXPECT_EQ(shown, QStringLiteral("/x/\uFFFDa.jpg"));
}

TEST(PictureList, SetPathsReplacesEverythingAndKeepsTheRawBytes) {
  PictureList list;
  list.AddItem(QStringLiteral("help line"));
  list.AddItem(QStringLiteral("another"));
  const std::vector<std::string> paths = {"/a/1.jpg", "/a/\xE9t\xE9.jpg"};
  list.SetPaths(paths);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.at(0).text(), QStringLiteral("/a/1.jpg"));
  EXPECT_EQ(list.at(0).path, "/a/1.jpg");
  EXPECT_EQ(list.at(1).path, "/a/\xE9t\xE9.jpg");
  EXPECT_TRUE(list.at(1).text().contains(QChar(0xFFFD)));

  list.SetPaths({"/b.jpg"});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list.at(0).path, "/b.jpg");
  list.SetPaths({});
  EXPECT_TRUE(list.empty());
}

TEST(PictureList, ReasonStaysWithItsEntryUntilTheNextDiscovery) {
  PictureList list;
  list.SetPaths({"/a/1.jpg", "/a/2.jpg"}, QStringLiteral("/a"));
  EXPECT_EQ(list.folder(), QStringLiteral("/a"));
  const QString why = QStringLiteral("无效的文件格式：文件是空的");
  list.SetText(1, QStringLiteral("\u00D7 /a/2.jpg"));
  list.SetReason(1, why);
  EXPECT_EQ(list.at(1).reason, why);
  EXPECT_EQ(list.at(1).path, "/a/2.jpg");
  EXPECT_TRUE(list.at(0).reason.isEmpty());

  // A new discovery starts every entry afresh.
  list.SetPaths({"/a/2.jpg"}, QStringLiteral("/b"));
  EXPECT_TRUE(list.at(0).reason.isEmpty());
  EXPECT_EQ(list.folder(), QStringLiteral("/b"));
  list.Clear();
  EXPECT_TRUE(list.folder().isEmpty());
}

}  // namespace
}  // namespace picresize::job
