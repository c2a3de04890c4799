// The destination check over real folders: identity, not text, decides; a destination
// that is no folder or cannot be written is refused with its path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <fstream>
#include <string>
#include <vector>

#include "job/destination_check.h"
#include "platform/message_box.h"
#include "platform/posix_folder_service.h"
#include "tests/fakes/fake_folder_service.h"
#include "tests/platform/read_only_mount.h"

namespace picresize::job {
namespace {

class DestinationCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    root_ = tmp_.path().toStdString();
    source_ = root_ + "/src";
    MakeFolder(source_);
    MakeFolder(source_ + "/sub");
    MakeFolder(source_ + "/empty");
    MakeFolder(root_ + "/other");
    Touch(source_ + "/a.jpg");
    Touch(source_ + "/sub/b.jpg");
    ASSERT_EQ(::symlink(source_.c_str(), (root_ + "/link-to-src").c_str()), 0);
    ASSERT_EQ(::symlink((source_ + "/sub").c_str(), (root_ + "/link-to-sub").c_str()), 0);
  }
  static void MakeFolder(const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path; }
  static void Touch(const std::string& path) { std::ofstream(path) << "x"; }

  std::optional<SettingsRefusal> Check(const std::string& dest, const std::vector<std::string>& paths) {
    return CheckDestination(folders_, dest, source_, paths);
  }

  QTemporaryDir tmp_;
  std::string root_, source_;
  PosixFolderService folders_;
};

TEST_F(DestinationCheckTest, RefusesEveryFolderThatHoldsAListedPicture) {
  const std::vector<std::string> listed = {source_ + "/a.jpg", source_ + "/sub/b.jpg"};
  const struct {
    std::string dest;
    bool refused;
  } cases[] = {
      {source_, true},
      {source_ + "/", true},
      {root_ + "/link-to-src", true},       // a link to the source folder
      {source_ + "/sub", true},             // a listed picture's sub folder
      {root_ + "/link-to-sub", true},
      {source_ + "/sub/../sub", true},
      {root_ + "/other", false},            // unrelated
      {source_ + "/empty", false},          // inside the source, but holds no listed picture
  };
  for (const auto& c : cases) {
    const std::optional<SettingsRefusal> refusal = Check(c.dest, listed);
    ASSERT_EQ(refusal.has_value(), c.refused) << c.dest;
    if (refusal) {
      EXPECT_EQ(refusal->reason.Text(Language::kChinese), "保存文件夹不能是图片所在的文件夹！");
      EXPECT_EQ(refusal->style, kStyleInformation);
      EXPECT_TRUE(refusal->titled);
    }
  }
}

TEST_F(DestinationCheckTest, TheSourceFolderIsRefusedEvenWhenOnlyItsSubFoldersHoldPictures) {
  EXPECT_TRUE(Check(source_, {source_ + "/sub/b.jpg"}).has_value());
  // A listed sub folder is refused without the source's help.
  EXPECT_TRUE(CheckDestination(folders_, source_ + "/sub", "", {source_ + "/sub/b.jpg"}).has_value());
  EXPECT_FALSE(CheckDestination(folders_, source_ + "/empty", "", {source_ + "/sub/b.jpg"}).has_value());
}

// A listed picture that is a link to a file elsewhere lives in the link's target folder:
// saving there would replace the picture itself.
TEST_F(DestinationCheckTest, RefusesTheFolderThatALinkedPictureLivesIn) {
  MakeFolder(root_ + "/album");
  MakeFolder(root_ + "/album/deeper");
  Touch(root_ + "/album/deeper/c.jpg");
  ASSERT_EQ(::symlink("../other/a.jpg", (source_ + "/x.jpg").c_str()), 0);
  Touch(root_ + "/other/a.jpg");
  // A chain of links ends where the picture is.
  ASSERT_EQ(::symlink((root_ + "/album/deeper/c.jpg").c_str(), (root_ + "/other/hop.jpg").c_str()), 0);
  ASSERT_EQ(::symlink((root_ + "/other/hop.jpg").c_str(), (source_ + "/y.jpg").c_str()), 0);
  const std::vector<std::string> listed = {source_ + "/x.jpg", source_ + "/y.jpg"};

  EXPECT_TRUE(CheckDestination(folders_, root_ + "/other", "", {listed[0]}).has_value());
  EXPECT_TRUE(CheckDestination(folders_, root_ + "/album/deeper", "", listed).has_value());
  // The folder of a link in between holds no picture of the list.
  EXPECT_FALSE(CheckDestination(folders_, root_ + "/other", "", {listed[1]}).has_value());
  EXPECT_FALSE(CheckDestination(folders_, root_ + "/album", "", listed).has_value());
}

// Before any picture is decoded, a destination that the saves could not use is refused
// with its path; the other checks never see it.
TEST_F(DestinationCheckTest, RefusesADestinationThatIsNoFolderOrCannotBeWritten) {
  Touch(root_ + "/file.jpg");
  ASSERT_EQ(::symlink("nowhere", (root_ + "/dangling").c_str()), 0);
  testing::FailingFolderService folders(folders_);
  folders.FailProbeWrite(root_ + "/other");
  const struct {
    std::string dest;
    QString prompt;  // empty: the batch may start
  } cases[] = {
      {root_ + "/missing", "无法打开文件夹：" + QString::fromStdString(root_) + "/missing"},
      {root_ + "/file.jpg", "无法打开文件夹：" + QString::fromStdString(root_) + "/file.jpg"},
      {root_ + "/dangling", "无法打开文件夹：" + QString::fromStdString(root_) + "/dangling"},
      {root_ + "/other", "无法写入文件夹：" + QString::fromStdString(root_) + "/other"},
      {root_ + "/link-to-src/empty", QString()},
      // Holding a listed picture is the first reason given, writable or not.
      {source_, QStringLiteral("保存文件夹不能是图片所在的文件夹！")},
  };
  for (const auto& c : cases) {
    const std::optional<SettingsRefusal> refusal =
        CheckDestination(folders, c.dest, source_, {source_ + "/a.jpg"});
    ASSERT_EQ(refusal.has_value(), !c.prompt.isEmpty()) << c.dest;
    if (!refusal) continue;
    EXPECT_EQ(QString::fromStdString(refusal->reason.Text(Language::kChinese)), c.prompt) << c.dest;
    EXPECT_EQ(refusal->style, kStyleInformation);
    EXPECT_TRUE(refusal->titled);
  }
  // The probe leaves nothing behind where it could write.
  EXPECT_TRUE(folders_.List(source_ + "/empty").value().files.empty());
}

// The probe is real: a read-only file system stops even root.
TEST_F(DestinationCheckTest, RefusesADestinationOnAReadOnlyFileSystem) {
  const testing::ReadOnlyMountRun run = testing::InReadOnlyMount(
      [](const std::string& folder) { ::mkdir((folder + "/out").c_str(), 0777); },
      [this](const std::string& folder) {
        PosixFolderService inside;
        const auto refusal = CheckDestination(inside, folder + "/out", source_, {source_ + "/a.jpg"});
        return refusal ? refusal->reason.Text(Language::kChinese) : std::string("accepted");
      });
  if (!run.available) GTEST_SKIP() << "no read-only mount here: " << run.why;
  EXPECT_EQ(run.output.rfind("无法写入文件夹：", 0), 0u) << run.output;
  EXPECT_EQ(run.output.substr(run.output.size() - 4), "/out") << run.output;
}

}  // namespace
}  // namespace picresize::job
