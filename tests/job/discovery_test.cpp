#include "job/discovery.h"

#include <gtest/gtest.h>

#include <limits.h>

#include <map>
#include <string>
#include <vector>

#include "imaging/picture_io.h"
#include "platform/posix_folder_service.h"
#include "tests/fakes/fake_folder_service.h"
#include "tests/platform/temp_tree.h"

namespace picresize::job {
namespace {

using picresize::testing::FailingFolderService;
using picresize::testing::TempTree;
using Paths = std::vector<std::string>;

TEST(IsPictureName, LastFourCharactersAreDotJpgInAnyCase) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"a.jpg", true},         {"B.JPG", true},          {"c.Jpg", true},
      {"d.jpG", true},         {".jpg", true},           {"中文.JPG", true},
      {"\xFF\xFE.jpg", true},  {"x.jpg.jpg", true},      {"d.jpeg", false},
      {"e.jpe", false},        {"f.png", false},         {"jpg", false},
      {"", false},             {"x.jpg ", false},        {"x.jpg.png", false},
      {"xjpg", false},         {"x.JPG\xFF", false},     {"x.\xEF\xBD\x8A\xEF\xBD\x90\xEF\xBD\x87", false},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(IsPictureName(name), expected) << name;
}

TEST(JoinPath, PutsExactlyOneSlashBetween) {
  EXPECT_EQ(JoinPath("/", "a.jpg"), "/a.jpg");
  EXPECT_EQ(JoinPath("/a", "b.jpg"), "/a/b.jpg");
  EXPECT_EQ(JoinPath("/a/", "b.jpg"), "/a/b.jpg");
  EXPECT_EQ(JoinPath("/a\\", "b.jpg"), "/a\\/b.jpg");  // a backslash is part of a name here
}

// The example tree, plus names that show the order, the name test and the entry kinds.
class DiscoveryOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"b.jpg", "a.JPG", "c.Jpg", "IMG_10.jpg", "IMG_2.jpg", "d.jpeg",
                          "e.png", "jpg", ".jpg", "X/x.jpg", "X/Y/y.jpg", "Z/z.jpg",
                          "alpha/only/deep.jpg", "Beta/beta.jpg", "d10/n.jpg", "d2/n.jpg"}) {
      t.File(f);
    }
  }
  std::string P(const std::string& rel) const { return t.Path(rel); }
  Result<Paths> Detect(bool includeSubFolders) {
    return DetectPictureFiles(service, t.root(), includeSubFolders);
  }

  TempTree t;
  PosixFolderService service;
};

TEST_F(DiscoveryOnDisk, TheFolderAloneWhenSubFoldersAreLeftOut) {
  const Result<Paths> got = Detect(false);
  ASSERT_TRUE(got.ok()) << got.failure().description;
  EXPECT_EQ(got.value(),
            (Paths{P(".jpg"), P("a.JPG"), P("b.jpg"), P("c.Jpg"), P("IMG_2.jpg"), P("IMG_10.jpg")}));
}

TEST_F(DiscoveryOnDisk, SubFoldersDepthFirstPreOrderInNameOrder) {
  const Result<Paths> got = Detect(true);
  ASSERT_TRUE(got.ok()) << got.failure().description;
  EXPECT_EQ(got.value(), (Paths{P(".jpg"), P("a.JPG"), P("b.jpg"), P("c.Jpg"), P("IMG_2.jpg"),
                                P("IMG_10.jpg"), P("alpha/only/deep.jpg"), P("Beta/beta.jpg"),
                                P("d2/n.jpg"), P("d10/n.jpg"), P("X/x.jpg"), P("X/Y/y.jpg"),
                                P("Z/z.jpg")}));
}

TEST(Discovery, EmptyAndPicturelessFoldersGiveAnEmptyList) {
  TempTree t;
  PosixFolderService service;
  Result<Paths> got = DetectPictureFiles(service, t.root(), true);
  ASSERT_TRUE(got.ok());
  EXPECT_TRUE(got.value().empty());
  t.File("a.png");
  t.File("sub/b.jpeg");
  got = DetectPictureFiles(service, t.root(), true);
  ASSERT_TRUE(got.ok());
  EXPECT_TRUE(got.value().empty());
}

TEST(Discovery, OnlyRegularFilesAreListedAndLinksAreFollowedOnce) {
  TempTree outside;
  outside.File("far.jpg");
  outside.File("farDir/f.jpg");
  TempTree t;
  t.File("a.jpg");
  t.Fifo("fifo.jpg");             // opening it would block
  t.Socket("sock.jpg");
  t.Link("dev.jpg", "/dev/null");
  t.Link("broken.jpg", "gone.jpg");
  t.Link("far.jpg", outside.Path("far.jpg"));
  t.Link("farLink", outside.Path("farDir"));
  t.Link("loop", t.root());       // back to the top: must not be walked again
  t.File("sub/s.jpg");
  t.Link("sub/up", "..");         // and a relative way back
  t.Link("sub/again", t.Path("sub"));

  PosixFolderService real;
  FailingFolderService recorded(real);
  const Result<Paths> got = DetectPictureFiles(recorded, t.root(), true);
  ASSERT_TRUE(got.ok()) << got.failure().description;
  EXPECT_EQ(got.value(), (Paths{t.Path("a.jpg"), t.Path("far.jpg"), t.Path("farLink/f.jpg"),
                                t.Path("sub/s.jpg")}));
  // Each folder read once, by the first way that reached it.
  EXPECT_EQ(recorded.listed, (Paths{t.root(), t.Path("farLink"), t.Path("sub")}));
}

TEST(Discovery, NamesThatAreNotUtf8KeepTheirBytes) {
  TempTree t;
  t.File("\xFF\xFE.jpg");
  t.File("\xE9t\xE9/p.JPG");  // Latin-1 "été"
  PosixFolderService service;
  const Result<Paths> got = DetectPictureFiles(service, t.root(), true);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got.value(), (Paths{t.Path("\xFF\xFE.jpg"), t.Path("\xE9t\xE9/p.JPG")}));
}

TEST(Discovery, ASourceWithATrailingSlashGetsNoSecondOne) {
  TempTree t;
  t.File("a.jpg");
  t.File("s/b.jpg");
  PosixFolderService service;
  const Result<Paths> got = DetectPictureFiles(service, t.root() + "/", true);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got.value(), (Paths{t.Path("a.jpg"), t.Path("s/b.jpg")}));
}

TEST(Discovery, ASourceThatCannotBeOpenedFails) {
  TempTree t;
  t.File("file.jpg");
  PosixFolderService service;
  for (const std::string& p : {t.Path("missing"), t.Path("file.jpg"), std::string()}) {
    const Result<Paths> got = DetectPictureFiles(service, p, true);
    ASSERT_FALSE(got.ok()) << p;
    EXPECT_EQ(got.failure().number, failure_number::kPathNotFound);
  }
  // A folder that is there but may not be read.
  FailingFolderService failing(service);
  failing.FailList(t.root());
  const Result<Paths> got = DetectPictureFiles(failing, t.root(), false);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.failure().number, failure_number::kPermissionDenied);
}

TEST(Discovery, UnreadableSubFoldersAreSkippedAndTheWalkGoesOn) {
  TempTree t;
  for (const char* f : {"a.jpg", "A/a.jpg", "A/deep/d.jpg", "B/b.jpg", "B/inner/i.jpg",
                        "C/c.jpg"}) {
    t.File(f);
  }
  PosixFolderService real;
  FailingFolderService service(real);
  service.FailList(t.Path("A"));         // there, but cannot be listed
  service.FailIdentify(t.Path("B/inner"));  // cannot even be reached
  const Result<Paths> got = DetectPictureFiles(service, t.root(), true);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got.value(), (Paths{t.Path("a.jpg"), t.Path("B/b.jpg"), t.Path("C/c.jpg")}));
  EXPECT_EQ(service.listed, (Paths{t.root(), t.Path("A"), t.Path("B"), t.Path("C")}));
}

// A folder service held in memory: folders by path, each with its identity and listing.
class MapFolderService : public FolderService {
 public:
  void Add(const std::string& path, FolderListing listing) {
    const std::uint64_t inode = folders_.size() + 1;
    folders_[path] = {FolderId{1, inode}, std::move(listing)};
  }
  Result<FolderId> Identify(const std::string& path) override {
    auto it = folders_.find(path);
    if (it == folders_.end()) return Failure(failure_number::kPathNotFound, path);
    return it->second.first;
  }
  Result<FolderListing> List(const std::string& path) override {
    auto it = folders_.find(path);
    if (it == folders_.end()) return Failure(failure_number::kPathNotFound, path);
    return it->second.second;
  }
  Status ProbeWrite(const std::string& path) override {
    if (!Identify(path)) return Failure(failure_number::kPathNotFound, path);
    return {};
  }

 private:
  std::map<std::string, std::pair<FolderId, FolderListing>> folders_;
};

TEST(Discovery, TheRootFolderGivesSingleSlashPaths) {
  MapFolderService service;
  service.Add("/", {{"a.jpg"}, {"sub"}});
  service.Add("/sub", {{"b.JPG"}, {}});
  const Result<Paths> got = DetectPictureFiles(service, "/", true);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got.value(), (Paths{"/a.jpg", "/sub/b.JPG"}));
}

TEST(Discovery, ListsFarMoreThanSixteenBitsOfEntries) {
  constexpr std::size_t kCount = 70'000;
  FolderListing big;
  for (std::size_t i = 0; i < kCount; ++i) {
    // Appended, not "p" + ...: GCC 12 at -O3 reports a false -Wrestrict on that chain.
    big.files.push_back(std::string("p").append(std::to_string(i)).append(".jpg"));
  }
  MapFolderService service;
  service.Add("/big", big);
  const Result<Paths> got = DetectPictureFiles(service, "/big", false);
  ASSERT_TRUE(got.ok());
  ASSERT_EQ(got.value().size(), kCount);
  EXPECT_EQ(got.value().back(), "/big/p69999.jpg");
}

// One folder in each folder, as deep as asked, with one picture at the bottom. Paths are
// "/r" followed by "/d" per level, so the depth is read from the path's length.
class ChainFolderService : public FolderService {
 public:
  explicit ChainFolderService(std::size_t depth) : depth_(depth) {}
  Result<FolderId> Identify(const std::string& path) override {
    return FolderId{1, Level(path)};
  }
  Result<FolderListing> List(const std::string& path) override {
    if (Level(path) == depth_) return FolderListing{{"bottom.jpg"}, {}};
    return FolderListing{{"x.png"}, {"d"}};
  }
  Status ProbeWrite(const std::string&) override { return {}; }

 private:
  static std::size_t Level(const std::string& path) { return (path.size() - 2) / 2; }
  std::size_t depth_;
};

TEST(Discovery, AVeryDeepTreeDoesNotExhaustTheStack) {
  constexpr std::size_t kDepth = 100'000;
  ChainFolderService service(kDepth);
  const Result<Paths> got = DetectPictureFiles(service, "/r", true);
  ASSERT_TRUE(got.ok());
  ASSERT_EQ(got.value().size(), 1u);
  std::string expected = "/r";
  for (std::size_t i = 0; i < kDepth; ++i) expected += "/d";
  EXPECT_EQ(got.value()[0], expected + "/bottom.jpg");
}

// A folder deeper than a path may name (PATH_MAX) is still walked: its picture is listed,
// never dropped, and when it is loaded the load fails and says why.
TEST(Discovery, APictureDeeperThanAPathMayNameIsListedAndItsLoadSaysWhy) {
  TempTree t;
  t.File("near.jpg");
  const std::string deep = t.DeepChain("chain", PATH_MAX + 100);
  TempTree::FileInChain(deep, "far.jpg");
  PosixFolderService service;
  const Result<Paths> got = DetectPictureFiles(service, t.root(), true);
  ASSERT_TRUE(got.ok()) << got.failure().description;
  ASSERT_EQ(got.value(), (Paths{t.Path("near.jpg"), deep + "/far.jpg"}));

  const auto loaded = imaging::LoadPicture(got.value()[1]);
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.failure().number, failure_number::kBadFileName);
  EXPECT_EQ(loaded.failure().description, "文件名太长：" + deep + "/far.jpg");
}

}  // namespace
}  // namespace picresize::job
