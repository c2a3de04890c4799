#include "platform/posix_folder_service.h"

#include <gtest/gtest.h>

#include <limits.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/platform/read_only_mount.h"
#include "tests/platform/temp_tree.h"

namespace picresize {
namespace {

using testing::TempTree;
using Names = std::vector<std::string>;

// Every entry that is no folder is a file, whatever its type: a picture name on a FIFO, a
// device or a dangling link must reach the user, not vanish from the list.
TEST(PosixFolderService, ListsFoldersAndEveryOtherEntryInNameOrder) {
  TempTree t;
  // Made out of order on purpose. "D/inside" also creates the folder D, and must not show up
  // itself, since a listing goes one level deep. The last name is not valid UTF-8 and must come
  // back byte for byte.
  for (const char* f : {"b", "A", "a10", "a9", ".h", "\xFF\xFE", "D/inside"}) t.File(f);
  t.Dir("c");
  t.Dir(".hiddenDir");
  t.Link("lf", "A");                        // link to a file: a file
  t.Link("ld", t.Path("D"));                // link to a folder: a folder
  t.Link("broken", "nothing-here");         // a file: its target is gone
  t.Link("dev", "/dev/null");               // a device behind a link
  t.Link("self", "self");                   // a loop, which leads nowhere
  // Nobody opens the other end, so a listing that opened this entry with a plain blocking read
  // would hang here.
  t.Fifo("f.jpg");
  t.Socket("s.jpg");

  PosixFolderService service;
  const Result<FolderListing> listing = service.List(t.root());
  ASSERT_TRUE(listing.ok()) << listing.failure().Text(picresize::Language::kChinese);
  // Digit runs compare as numbers, so "a9" comes before "a10", and letter case is folded, so "A"
  // comes before "a9" and "b".
  EXPECT_EQ(listing.value().files, (Names{".h", "A", "a9", "a10", "b", "broken", "dev", "f.jpg", "lf",
                                          "s.jpg", "self", "\xFF\xFE"}));
  EXPECT_EQ(listing.value().subFolders, (Names{".hiddenDir", "c", "D", "ld"}));
}

TEST(PosixFolderService, AnEmptyFolderListsNothing) {
  TempTree t;
  PosixFolderService service;
  const Result<FolderListing> listing = service.List(t.root());
  ASSERT_TRUE(listing.ok());
  EXPECT_TRUE(listing.value().files.empty());
  EXPECT_TRUE(listing.value().subFolders.empty());
}

TEST(PosixFolderService, IdentifiesAFolderThroughItsLinks) {
  TempTree t;
  t.Dir("real");
  t.Dir("other");
  t.Link("alias", "real");
  PosixFolderService service;
  const Result<FolderId> real = service.Identify(t.Path("real"));
  const Result<FolderId> alias = service.Identify(t.Path("alias"));
  const Result<FolderId> other = service.Identify(t.Path("other"));
  ASSERT_TRUE(real.ok() && alias.ok() && other.ok());
  EXPECT_EQ(real.value(), alias.value());
  EXPECT_FALSE(real.value() == other.value());
}

TEST(PosixFolderService, PathsThatNameNoFolderFailWithPathNotFound) {
  TempTree t;
  t.File("file.jpg");
  t.Link("broken", "nothing-here");
  PosixFolderService service;
  // Identify and List must agree on the failure number for each of these, so a caller can treat
  // them alike.
  for (const std::string& p :
       {t.Path("missing"), t.Path("file.jpg"), t.Path("broken"), std::string()}) {
    const Result<FolderId> id = service.Identify(p);
    ASSERT_FALSE(id.ok()) << p;
    EXPECT_EQ(id.failure().number, failure_number::kPathNotFound) << p;
    const Result<FolderListing> listing = service.List(p);
    ASSERT_FALSE(listing.ok()) << p;
    EXPECT_EQ(listing.failure().number, failure_number::kPathNotFound) << p;
  }
}

// Past PATH_MAX the kernel refuses the path itself; the service reaches it in pieces.
TEST(PosixFolderService, ReadsAFolderWhosePathIsLongerThanPathMax) {
  TempTree t;
  // Each step adds 201 bytes, a slash and a 200-byte name, until the path is longer than PATH_MAX
  // + 300.
  const std::string deep = t.DeepChain("chain", PATH_MAX + 300);
  ASSERT_GT(deep.size(), static_cast<std::size_t>(PATH_MAX));
  TempTree::FileInChain(deep, "photo.jpg");
  PosixFolderService service;
  const Result<FolderId> id = service.Identify(deep);
  ASSERT_TRUE(id.ok()) << id.failure().Text(picresize::Language::kChinese);
  const Result<FolderListing> listing = service.List(deep);
  ASSERT_TRUE(listing.ok()) << listing.failure().Text(picresize::Language::kChinese);
  EXPECT_EQ(listing.value().files, Names{"photo.jpg"});
  // The folder above is a different one, and lists the deep one as its sub folder.
  const std::string above = deep.substr(0, deep.rfind('/'));
  // Cutting one 201-byte step from a path of at least PATH_MAX + 301 bytes leaves at least
  // PATH_MAX + 100, so this path is over the limit too.
  const Result<FolderId> aboveId = service.Identify(above);
  ASSERT_TRUE(aboveId.ok());
  EXPECT_FALSE(aboveId.value() == id.value());
  // The expected name must match the one that DeepChain gives its folders.
  EXPECT_EQ(service.List(above).value().subFolders, Names{std::string(200, 'd')});
  EXPECT_TRUE(service.ProbeWrite(deep).ok());
}

TEST(PosixFolderService, AWriteProbeLeavesNothingBehind) {
  TempTree t;
  t.Dir("dest");
  PosixFolderService service;
  ASSERT_TRUE(service.ProbeWrite(t.Path("dest")).ok());
  // Hidden names are listed too, so a leftover probe file would show up even under a dot name.
  EXPECT_TRUE(service.List(t.Path("dest")).value().files.empty());
}

TEST(PosixFolderService, AWriteProbeFailsWhereNoFileCanBeMade) {
  TempTree t;
  t.File("file.jpg");
  PosixFolderService service;
  const struct {
    std::string path;
    int number;
    std::string words;
  } cases[] = {
      {t.Path("missing"), failure_number::kPathNotFound, "路径未找到："},
      {t.Path("file.jpg"), failure_number::kPathNotFound, "路径未找到："},
  };
  for (const auto& c : cases) {
    const Status s = service.ProbeWrite(c.path);
    ASSERT_FALSE(s.ok()) << c.path;
    EXPECT_EQ(s.failure().number, c.number) << c.path;
    EXPECT_EQ(s.failure().Text(picresize::Language::kChinese), c.words + c.path);
  }
  const testing::ReadOnlyMountRun ro = testing::InReadOnlyMount(
      [](const std::string&) {},
      [](const std::string& folder) {
        // A failed expectation in the child would not reach the parent's test result, so the
        // outcome is returned as a string and checked there.
        PosixFolderService inside;
        const Status s = inside.ProbeWrite(folder);
        if (s.ok()) return std::string("ok");
        return std::to_string(s.failure().number) + " " + s.failure().Text(picresize::Language::kChinese);
      });
  // Skipping leaves the test at once, so this part comes after the table, whose checks need no
  // mount.
  if (!ro.available) GTEST_SKIP() << "no read-only mount here: " << ro.why;
  // Only the start is compared, the number and then the words, because the folder's name is
  // random.
  EXPECT_EQ(ro.output.find("70 文件系统是只读的："), 0u) << ro.output;
}

}  // namespace
}  // namespace picresize
