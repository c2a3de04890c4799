// GetFileName, the output path and the batch's deduplicated output names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "job/get_file_name.h"
#include "job/output_names.h"

namespace picresize::job {
namespace {

// Both sides are byte strings compared exactly, so a name that is not UTF-8 has to come back
// unchanged.
TEST(GetFileName, TakesTheTextAfterTheLastSlash) {
  const struct {
    std::string path, name;
  } cases[] = {
      {"/pics/a.jpg", "a.jpg"},
      {"/pics/sub/IMG_0001.JPG", "IMG_0001.JPG"},
      {"a.jpg", "a.jpg"},                   // no separator: the whole text
      {"/pics/sub/", ""},                   // ends with one: nothing
      {"/", ""},
      {"", ""},
      {"/pics/a\\b.jpg", "a\\b.jpg"},       // a backslash is part of a Linux name
      {"C:\\pics\\a.jpg", "C:\\pics\\a.jpg"},
      {"/pics/\xff\xfe.jpg", "\xff\xfe.jpg"},  // raw bytes, not UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(GetFileName(c.path), c.name) << c.path;
}

// The folder's own trailing slash counts as the separator. The root is the edge case: it is
// nothing but that slash, and must give /a.jpg, not //a.jpg.
TEST(OutputPath, JoinsWithExactlyOneSlash) {
  EXPECT_EQ(OutputPath("/out", "a.jpg"), "/out/a.jpg");
  EXPECT_EQ(OutputPath("/out/", "a.jpg"), "/out/a.jpg");
  EXPECT_EQ(OutputPath("/", "a.jpg"), "/a.jpg");
}

// A numbered name must miss the names of the whole list, not just those given out so far. For
// a.jpg, x/a.jpg and y/a (2).jpg the second entry finds (2) owned by the third and takes (3). So
// the whole list has to be known before the first number is chosen.
TEST(OutputNames, DeduplicatesIgnoringCaseFirstInListOrderKeepsTheName) {
  const struct {
    const char* what;
    std::vector<std::string> paths;
    std::vector<std::string> names;
  } cases[] = {
      {"distinct names stay",
       {"/s/a.jpg", "/s/b.jpg"},
       {"a.jpg", "b.jpg"}},
      {"same name in three folders",
       {"/s/IMG_0001.JPG", "/s/x/IMG_0001.JPG", "/s/y/IMG_0001.JPG"},
       {"IMG_0001.JPG", "IMG_0001 (2).JPG", "IMG_0001 (3).JPG"}},
      {"letter case ignored, each keeps its own spelling",
       {"/s/Photo.jpg", "/s/x/PHOTO.JPG"},
       {"Photo.jpg", "PHOTO (2).JPG"}},
      {"non-ASCII letters fold too",
       {"/s/Ärger.jpg", "/s/x/ärger.jpg"},
       {"Ärger.jpg", "ärger (2).jpg"}},
      {"a numbered name never takes a later picture's own name",
       {"/s/a.jpg", "/s/x/a.jpg", "/s/y/a (2).jpg"},
       {"a.jpg", "a (3).jpg", "a (2).jpg"}},
      {"a listed numbered name first, then its base twice",
       {"/s/a (2).jpg", "/s/x/a.jpg", "/s/y/a.jpg"},
       {"a (2).jpg", "a.jpg", "a (3).jpg"}},
      {"the number goes before the last extension only",
       {"/s/x.tar.jpg", "/s/y/x.tar.jpg"},
       {"x.tar.jpg", "x.tar (2).jpg"}},
      {"a name without extension gets it at the end",
       {"/s/noext", "/s/y/noext"},
       {"noext", "noext (2)"}},
      {"undecodable names: distinct ones stay distinct",
       {"/s/\xff.jpg", "/s/x/\xfe.jpg", "/s/y/\xff.jpg"},
       {"\xff.jpg", "\xfe.jpg", "\xff (2).jpg"}},
  };
  for (const auto& c : cases) EXPECT_EQ(OutputNames(c.paths), c.names) << c.what;
}

TEST(OutputNames, ManyCopiesOfOneNameAllDifferAndAreDeterministic) {
  std::vector<std::string> paths;
  // Each copy lies in a folder of its own, so only the file names collide. Entry 0 stays plain and
  // entry i gets number i + 1: i = 1 gives (2), i = 1999 gives (2000).
  for (int i = 0; i < 2000; ++i) paths.push_back("/s/" + std::to_string(i) + "/IMG.jpg");
  const std::vector<std::string> names = OutputNames(paths);
  EXPECT_EQ(names.front(), "IMG.jpg");
  EXPECT_EQ(names[1], "IMG (2).jpg");
  EXPECT_EQ(names.back(), "IMG (2000).jpg");
  // Separate runs over one list, such as shards, must arrive at the same names on their own.
  EXPECT_EQ(OutputNames(paths), names);
  EXPECT_EQ(OutputPaths("/out/", paths)[1], "/out/IMG (2).jpg");
}

}  // namespace
}  // namespace picresize::job
