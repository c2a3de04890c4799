#include "platform/posix_folder_service.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/platform/temp_tree.h"

namespace picresize {
namespace {

using testing::TempTree;
using Names = std::vector<std::string>;

TEST(PosixFolderService, ListsRegularFilesAndFoldersInNameOrder) {
  TempTree t;
  for (const char* f : {"b", "A", "a10", "a9", ".h", "\xFF\xFE", "D/inside"}) t.File(f);
  t.Dir("c");
  t.Dir(".hiddenDir");
  t.Link("lf", "A");                        // link to a file: a file
  t.Link("ld", t.Path("D"));                // link to a folder: a folder
  t.Link("broken", "nothing-here");         // neither
  t.Link("dev", "/dev/null");               // a device behind a link: never listed
  t.Fifo("f.jpg");
  t.Socket("s.jpg");

  PosixFolderService service;
  const Result<FolderListing> listing = service.List(t.root());
  ASSERT_TRUE(listing.ok()) << listing.failure().description;
  EXPECT_EQ(listing.value().files, (Names{".h", "A", "a9", "a10", "b", "lf", "\xFF\xFE"}));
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

TEST(FolderFailure, CarriesTheRuntimeNumbers) {
  const std::vector<std::pair<int, int>> cases = {
      {ENOENT, 76}, {ENOTDIR, 76}, {ELOOP, 76}, {EACCES, 70}, {EPERM, 70}, {ENOMEM, 7}, {EIO, 57}};
  for (const auto& [err, number] : cases) {
    const Failure f = FolderFailure(err, "/x");
    EXPECT_EQ(f.number, number) << err;
    EXPECT_EQ(f.description.rfind("/x: ", 0), 0u) << f.description;
  }
}

}  // namespace
}  // namespace picresize
