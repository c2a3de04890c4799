#include "job/discovery.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>

#include <map>
#include <string>
#include <vector>

#include "imaging/metadata/jpeg_metadata.h"
#include "imaging/picture_io.h"
#include "job/kept_metadata.h"
#include "platform/posix_folder_service.h"
#include "tests/fakes/fake_folder_service.h"
#include "tests/platform/temp_tree.h"

namespace picresize::job {
namespace {

using picresize::testing::FailingFolderService;
using picresize::testing::TempTree;
using Paths = std::vector<std::string>;

// The pictures of a discovery in which every folder could be read.
Result<Paths> Pictures(FolderService& folders, const std::string& fld, bool includeSubFolders) {
  Result<DiscoveredPictures> got = DetectPictureFiles(folders, fld, includeSubFolders);
  if (!got) return got.failure();
  for (const UnreadableFolder& f : got.value().unreadableFolders) {
    ADD_FAILURE() << "unreadable: " << f.path << ": " << f.reason.Text(picresize::Language::kChinese);
  }
  return std::move(got.value().pictures);
}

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
    return Pictures(service, t.root(), includeSubFolders);
  }

  TempTree t;
  PosixFolderService service;
};

TEST_F(DiscoveryOnDisk, TheFolderAloneWhenSubFoldersAreLeftOut) {
  const Result<Paths> got = Detect(false);
  ASSERT_TRUE(got.ok()) << got.failure().Text(picresize::Language::kChinese);
  EXPECT_EQ(got.value(),
            (Paths{P(".jpg"), P("a.JPG"), P("b.jpg"), P("c.Jpg"), P("IMG_2.jpg"), P("IMG_10.jpg")}));
}

TEST_F(DiscoveryOnDisk, SubFoldersDepthFirstPreOrderInNameOrder) {
  const Result<Paths> got = Detect(true);
  ASSERT_TRUE(got.ok()) << got.failure().Text(picresize::Language::kChinese);
  EXPECT_EQ(got.value(), (Paths{P(".jpg"), P("a.JPG"), P("b.jpg"), P("c.Jpg"), P("IMG_2.jpg"),
                                P("IMG_10.jpg"), P("alpha/only/deep.jpg"), P("Beta/beta.jpg"),
                                P("d2/n.jpg"), P("d10/n.jpg"), P("X/x.jpg"), P("X/Y/y.jpg"),
                                P("Z/z.jpg")}));
}

TEST(Discovery, EmptyAndPicturelessFoldersGiveAnEmptyList) {
  TempTree t;
  PosixFolderService service;
  Result<Paths> got = Pictures(service, t.root(), true);
  ASSERT_TRUE(got.ok());
  EXPECT_TRUE(got.value().empty());
  t.File("a.png");
  t.File("sub/b.jpeg");
  got = Pictures(service, t.root(), true);
  ASSERT_TRUE(got.ok());
  EXPECT_TRUE(got.value().empty());
}

// Every picture name is listed, whatever the entry is: the load tells a FIFO, a device or a
// dangling link apart (nothing here opens them). Links to folders are followed once.
TEST(Discovery, EveryPictureNameIsListedAndLinksAreFollowedOnce) {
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
  t.Fifo("pipe");                 // no picture name: not listed
  t.File("sub/s.jpg");
  t.Link("sub/up", "..");         // and a relative way back
  t.Link("sub/again", t.Path("sub"));

  PosixFolderService real;
  FailingFolderService recorded(real);
  const Result<Paths> got = Pictures(recorded, t.root(), true);
  ASSERT_TRUE(got.ok()) << got.failure().Text(picresize::Language::kChinese);
  EXPECT_EQ(got.value(), (Paths{t.Path("a.jpg"), t.Path("broken.jpg"), t.Path("dev.jpg"), t.Path("far.jpg"),
                                t.Path("fifo.jpg"), t.Path("sock.jpg"), t.Path("farLink/f.jpg"),
                                t.Path("sub/s.jpg")}));
  // Each folder read once, by the first way that reached it.
  EXPECT_EQ(recorded.listed, (Paths{t.root(), t.Path("farLink"), t.Path("sub")}));
}

TEST(Discovery, NamesThatAreNotUtf8KeepTheirBytes) {
  TempTree t;
  t.File("\xFF\xFE.jpg");
  t.File("\xE9t\xE9/p.JPG");  // Latin-1 "été"
  PosixFolderService service;
  const Result<Paths> got = Pictures(service, t.root(), true);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got.value(), (Paths{t.Path("\xFF\xFE.jpg"), t.Path("\xE9t\xE9/p.JPG")}));
}

TEST(Discovery, ASourceWithATrailingSlashGetsNoSecondOne) {
  TempTree t;
  t.File("a.jpg");
  t.File("s/b.jpg");
  PosixFolderService service;
  const Result<Paths> got = Pictures(service, t.root() + "/", true);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got.value(), (Paths{t.Path("a.jpg"), t.Path("s/b.jpg")}));
}

TEST(Discovery, ASourceThatCannotBeOpenedFails) {
  TempTree t;
  t.File("file.jpg");
  PosixFolderService service;
  for (const std::string& p : {t.Path("missing"), t.Path("file.jpg"), std::string()}) {
    const Result<Paths> got = Pictures(service, p, true);
    ASSERT_FALSE(got.ok()) << p;
    EXPECT_EQ(got.failure().number, failure_number::kPathNotFound);
  }
  // A folder that is there but may not be read.
  FailingFolderService failing(service);
  failing.FailList(t.root());
  const Result<Paths> got = Pictures(failing, t.root(), false);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.failure().number, failure_number::kPermissionDenied);
}

// A sub folder that cannot be read leaves its pictures out; the walk goes on, and each such
// folder comes back in walk order with the service's reason and its errno.
TEST(Discovery, UnreadableSubFoldersComeBackWithTheirReasonsAndTheWalkGoesOn) {
  TempTree t;
  for (const char* f : {"a.jpg", "A/a.jpg", "A/deep/d.jpg", "B/b.jpg", "B/inner/i.jpg",
                        "C/c.jpg", "D/d.jpg"}) {
    t.File(f);
  }
  PosixFolderService real;
  FailingFolderService service(real);
  service.FailList(t.Path("A"));               // there, but cannot be listed
  service.FailIdentify(t.Path("B/inner"));     // cannot even be reached
  service.FailList(t.Path("C"), EIO);          // the disk fails under it
  const Result<DiscoveredPictures> got = DetectPictureFiles(service, t.root(), true);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got.value().pictures, (Paths{t.Path("a.jpg"), t.Path("B/b.jpg"), t.Path("D/d.jpg")}));
  EXPECT_EQ(service.listed, (Paths{t.root(), t.Path("A"), t.Path("B"), t.Path("C"), t.Path("D")}));

  const struct {
    std::string path;
    int number;
    std::string words;
    int error;
  } expected[] = {
      {t.Path("A"), failure_number::kPermissionDenied, "没有权限：", EACCES},
      {t.Path("B/inner"), failure_number::kPermissionDenied, "没有权限：", EACCES},
      {t.Path("C"), failure_number::kDeviceIoError, "设备 I/O 错误：", EIO},
  };
  const std::vector<UnreadableFolder>& unreadable = got.value().unreadableFolders;
  ASSERT_EQ(unreadable.size(), std::size(expected));
  for (std::size_t i = 0; i < unreadable.size(); ++i) {
    EXPECT_EQ(unreadable[i].path, expected[i].path);
    EXPECT_EQ(unreadable[i].reason.number, expected[i].number) << expected[i].path;
    EXPECT_EQ(unreadable[i].reason.Text(picresize::Language::kChinese), expected[i].words + expected[i].path);
    EXPECT_EQ(unreadable[i].reason.systemError, expected[i].error) << expected[i].path;
  }
}

// The real file system fails the walk (as root too, where permission bits stop nothing): a
// sub folder removed after its parent was listed and before the walk reached it.
TEST(Discovery, ASubFolderRemovedMidWalkIsReportedAsNotFound) {
  TempTree t;
  for (const char* f : {"a.jpg", "gone/g.jpg", "kept/k.jpg"}) t.File(f);
  PosixFolderService real;
  FailingFolderService service(real);
  service.AfterList(t.root(), [&] {
    ASSERT_EQ(::unlink(t.Path("gone/g.jpg").c_str()), 0);
    ASSERT_EQ(::rmdir(t.Path("gone").c_str()), 0);
  });
  const Result<DiscoveredPictures> got = DetectPictureFiles(service, t.root(), true);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got.value().pictures, (Paths{t.Path("a.jpg"), t.Path("kept/k.jpg")}));
  ASSERT_EQ(got.value().unreadableFolders.size(), 1u);
  const UnreadableFolder& gone = got.value().unreadableFolders[0];
  EXPECT_EQ(gone.path, t.Path("gone"));
  EXPECT_EQ(gone.reason.Text(picresize::Language::kChinese), "路径未找到：" + t.Path("gone"));
  EXPECT_EQ(gone.reason.systemError, ENOENT);
}

// Permission bits, where they bite (not as root): the real service's own failure.
TEST(Discovery, ASubFolderWithoutPermissionIsReportedWhereBitsBite) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder; the fake covers this case";
  TempTree t;
  for (const char* f : {"a.jpg", "locked/l.jpg"}) t.File(f);
  ASSERT_EQ(::chmod(t.Path("locked").c_str(), 0), 0);
  PosixFolderService service;
  const Result<DiscoveredPictures> got = DetectPictureFiles(service, t.root(), true);
  ::chmod(t.Path("locked").c_str(), 0755);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got.value().pictures, Paths{t.Path("a.jpg")});
  ASSERT_EQ(got.value().unreadableFolders.size(), 1u);
  EXPECT_EQ(got.value().unreadableFolders[0].reason.systemError, EACCES);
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
    if (it == folders_.end()) return Failure(FailureKind::kPathNotFound, path);
    return it->second.first;
  }
  Result<FolderListing> List(const std::string& path) override {
    auto it = folders_.find(path);
    if (it == folders_.end()) return Failure(FailureKind::kPathNotFound, path);
    return it->second.second;
  }
  Status ProbeWrite(const std::string& path) override {
    if (!Identify(path)) return Failure(FailureKind::kPathNotFound, path);
    return {};
  }

 private:
  std::map<std::string, std::pair<FolderId, FolderListing>> folders_;
};

TEST(Discovery, TheRootFolderGivesSingleSlashPaths) {
  MapFolderService service;
  service.Add("/", {{"a.jpg"}, {"sub"}});
  service.Add("/sub", {{"b.JPG"}, {}});
  const Result<Paths> got = Pictures(service, "/", true);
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
  const Result<Paths> got = Pictures(service, "/big", false);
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
  const Result<Paths> got = Pictures(service, "/r", true);
  ASSERT_TRUE(got.ok());
  ASSERT_EQ(got.value().size(), 1u);
  std::string expected = "/r";
  for (std::size_t i = 0; i < kDepth; ++i) expected += "/d";
  EXPECT_EQ(got.value()[0], expected + "/bottom.jpg");
}

// A folder deeper than a path may name (PATH_MAX) is still walked, and its picture loads:
// the load reaches it through its folder, as the walk did.
TEST(Discovery, APictureDeeperThanAPathMayNameIsListedAndLoads) {
  TempTree t;
  imaging::Picture red;
  red.width = 8;
  red.height = 6;
  red.pixels.assign(8 * 6 * 3, 0);
  for (std::size_t i = 0; i < red.pixels.size(); i += 3) red.pixels[i] = 200;
  ASSERT_TRUE(imaging::EncodePicture(red, t.Path("near.jpg"), ".jpg", 90, 24, 6).ok());
  std::string jpeg;
  {
    std::FILE* f = std::fopen(t.Path("near.jpg").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) jpeg.append(buffer, n);
    std::fclose(f);
  }
  const std::string deep = t.DeepChain("chain", PATH_MAX + 100);
  TempTree::FileInChain(deep, "far.jpg", jpeg);
  PosixFolderService service;
  const Result<Paths> got = Pictures(service, t.root(), true);
  ASSERT_TRUE(got.ok()) << got.failure().Text(picresize::Language::kChinese);
  ASSERT_EQ(got.value(), (Paths{t.Path("near.jpg"), deep + "/far.jpg"}));

  const Result<imaging::Picture> loaded = imaging::LoadPicture(got.value()[1]);
  ASSERT_TRUE(loaded.ok()) << loaded.failure().Text(picresize::Language::kChinese).substr(0, 40);
  EXPECT_EQ(loaded.value().width, 8);
  EXPECT_EQ(loaded.value().height, 6);
  const Result<imaging::Picture> stretched = imaging::LoadStretched(got.value()[1], 4, 3);
  ASSERT_TRUE(stretched.ok()) << stretched.failure().Text(picresize::Language::kChinese).substr(0, 40);
  EXPECT_EQ(stretched.value().width, 4);
  // What is kept of it on request is read the same way: its metadata and its time.
  EXPECT_TRUE(imaging::ReadJpegMetadata(got.value()[1]).ok());
  EXPECT_TRUE(CopyModificationTime(got.value()[1], t.Path("near.jpg")).ok());
}

}  // namespace
}  // namespace picresize::job
