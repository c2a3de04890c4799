#include "job/picture_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace picresize::job {
namespace {

TEST(DisplayPath, ShowsUtf8AndMarksWhatIsNot) {
  EXPECT_EQ(DisplayPath("/图片/a.jpg"), QStringLiteral("/图片/a.jpg"));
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
  EXPECT_EQ(list.at(0).text, QStringLiteral("/a/1.jpg"));
  EXPECT_EQ(list.at(0).path, "/a/1.jpg");
  EXPECT_EQ(list.at(1).path, "/a/\xE9t\xE9.jpg");
  EXPECT_TRUE(list.at(1).text.contains(QChar(0xFFFD)));

  list.SetPaths({"/b.jpg"});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list.at(0).path, "/b.jpg");
  list.SetPaths({});
  EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace picresize::job
