// The pictures from a list (lines or NUL-ended, a file or standard input) and the shares
// of a list that shards take.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "cli/path_list.h"
#include "cli/shard.h"

namespace picresize::cli {
namespace {

using Paths = std::vector<std::string>;

// The carriage return goes before the test for an empty entry: in "a.jpg\r\n\r\nb.jpg\r" the
// middle line is a lone "\r", becomes empty and is skipped. With NUL as separator nothing is
// stripped, and a line feed is an ordinary byte of a name.
TEST(SplitPathList, KeepsNamesExactlyAndSkipsEmptyEntries) {
  const struct {
    // Rows with a NUL inside give the length explicitly, since a string made from the bare literal
    // would end at the first NUL.
    std::string data;
    char separator;
    Paths paths;
  } rows[] = {
      {"", '\n', {}},
      {"a.jpg", '\n', {"a.jpg"}},
      {"a.jpg\nb c.jpg\n", '\n', {"a.jpg", "b c.jpg"}},
      {"a.jpg\n\n\nb.jpg", '\n', {"a.jpg", "b.jpg"}},
      // Blanks may be part of a name: they are kept.
      {" a.jpg \nb.jpg ", '\n', {" a.jpg ", "b.jpg "}},
      // CR LF line ends, as a list made on Windows has them, end the line, the last one too.
      {"one/a.jpg\r\ntwo/b c.jpg\r\n", '\n', {"one/a.jpg", "two/b c.jpg"}},
      {"a.jpg\r\n\r\nb.jpg\r", '\n', {"a.jpg", "b.jpg"}},
      // Only the one right before the line feed: one inside a name stays.
      {"a\rb.jpg\r\r\n", '\n', {"a\rb.jpg\r"}},
      // A NUL-separated list keeps every byte, a name's final carriage return too.
      {std::string("a.jpg\r\0", 7), '\0', {"a.jpg\r"}},
      {"caf\xE9.jpg\n", '\n', {"caf\xE9.jpg"}},
      {std::string("a.jpg\0new\nline.jpg\0", 20), '\0', {"a.jpg", "new\nline.jpg"}},
      {std::string("\0\0x.jpg", 7), '\0', {"x.jpg"}},
      {std::string("one\0two", 7), '\n', {std::string("one\0two", 7)}},
  };
  for (const auto& row : rows) {
    // PrintToString escapes control characters, so a failing row can be told apart by its
    // separators and carriage returns.
    EXPECT_EQ(SplitPathList(row.data, row.separator), row.paths) << testing::PrintToString(row.data);
  }
}

class PathListFile : public ::testing::Test {
 protected:
  std::string Write(const std::string& data) {
    const std::string file = dir_.path().toStdString() + "/list";
    // Binary mode keeps the bytes as given. The unnamed stream is destroyed at the end of the
    // statement, which flushes and closes the file before its path is returned. A second call in
    // the same test replaces the list.
    std::ofstream(file, std::ios::binary) << data;
    return file;
  }
  QTemporaryDir dir_;
};

TEST_F(PathListFile, ReadsAFileInEitherForm) {
  const std::string file = Write(std::string("x/1.jpg\0y/2.jpg\0", 16));
  Result<Paths> nul = ReadPathList(file, true);
  ASSERT_TRUE(nul.ok());
  EXPECT_EQ(nul.value(), (Paths{"x/1.jpg", "y/2.jpg"}));
  // The same 16 bytes read as lines hold no line feed, so they come back as one entry with both
  // NULs in it.
  Result<Paths> lines = ReadPathList(file, false);
  ASSERT_TRUE(lines.ok());
  EXPECT_EQ(lines.value(), (Paths{std::string("x/1.jpg\0y/2.jpg\0", 16)}));
}

// Puts a pipe in place of the test process's own standard input for the length of one call.
TEST_F(PathListFile, DashReadsStandardInput) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string data("p/a.jpg\0p/b.jpg\0", 16);
  // The 16 bytes fit in the pipe's buffer, so this write does not wait for a reader. The write end
  // is closed next; while it stayed open, the reader would never see the end of the input.
  ASSERT_EQ(::write(fds[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
  ::close(fds[1]);
  const int savedStdin = ::dup(STDIN_FILENO);
  ASSERT_GE(savedStdin, 0);
  ::dup2(fds[0], STDIN_FILENO);
  ::close(fds[0]);
  // The result is checked only after standard input is back: a failing ASSERT returns at once and
  // would leave the pipe in place for the tests that follow.
  Result<Paths> read = ReadPathList("-", true);
  ::dup2(savedStdin, STDIN_FILENO);
  ::close(savedStdin);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.value(), (Paths{"p/a.jpg", "p/b.jpg"}));
}

TEST_F(PathListFile, AListThatCannotBeReadFailsWithItsName) {
  const std::string missing = dir_.path().toStdString() + "/no-such-list";
  Result<Paths> read = ReadPathList(missing, false);
  ASSERT_FALSE(read.ok());
  // rfind with position 0 can match only at the very start, so this checks the prefix and leaves
  // open what follows the name.
  EXPECT_EQ(read.failure().Text(picresize::Language::kChinese).rfind("无法读取列表文件：" + missing, 0), 0u) << read.failure().Text(picresize::Language::kChinese);
  // Linux lets a folder be opened for reading and fails at the read, so a successful open alone
  // does not prove that there is a list.
  Result<Paths> folder = ReadPathList(dir_.path().toStdString(), false);
  EXPECT_FALSE(folder.ok());
}

// k counts from 1 and may equal n but not pass it. Signs and leading blanks are refused although
// common number parsers take them, and so is anything after the second number.
TEST(ParseShard, ReadsKOfN) {
  const struct {
    const char* text;
    std::size_t k, n;  // 0: refused
  } rows[] = {
      {"1/1", 1, 1}, {"2/3", 2, 3}, {"3/3", 3, 3}, {"10/12", 10, 12},
      {"0/3", 0, 0}, {"4/3", 0, 0}, {"1/0", 0, 0}, {"3", 0, 0},   {"/3", 0, 0},  {"1/", 0, 0},
      {"-1/3", 0, 0}, {"+1/3", 0, 0}, {" 1/3", 0, 0}, {"1/3/5", 0, 0}, {"a/b", 0, 0}, {"", 0, 0},
  };
  for (const auto& row : rows) {
    const std::optional<Shard> shard = ParseShard(QString::fromLatin1(row.text));
    // Zero can mark the refused rows because it is no valid k itself.
    if (row.k == 0) {
      EXPECT_FALSE(shard.has_value()) << row.text;
    } else {
      ASSERT_TRUE(shard.has_value()) << row.text;
      EXPECT_EQ(shard->k, row.k) << row.text;
      EXPECT_EQ(shard->n, row.n) << row.text;
    }
  }
}

// Shard k starts at index k - 1 and goes on in steps of n. With 7 entries, shard 2 of 3 takes 1
// and 4; the next, 7, is past the end. Shard 3 of 3 would start at 2, so a list of 2 entries
// leaves it empty, which is no error.
TEST(ShardIndexes, DealsTheEntriesOutInTurn) {
  EXPECT_EQ(ShardIndexes(7, {1, 3}), (std::vector<std::size_t>{0, 3, 6}));
  EXPECT_EQ(ShardIndexes(7, {2, 3}), (std::vector<std::size_t>{1, 4}));
  EXPECT_EQ(ShardIndexes(7, {3, 3}), (std::vector<std::size_t>{2, 5}));
  EXPECT_EQ(ShardIndexes(2, {3, 3}), (std::vector<std::size_t>{}));
  EXPECT_EQ(ShardIndexes(4, {1, 1}), (std::vector<std::size_t>{0, 1, 2, 3}));
}

TEST(ShardIndexes, AllShardsTogetherCoverTheListOnceAndEvenly) {
  for (std::size_t total : {0u, 1u, 2u, 5u, 17u, 100u}) {
    for (std::size_t n : {1u, 2u, 3u, 7u, 150u}) {
      SCOPED_TRACE(testing::Message() << total << " entries, " << n << " shards");
      // A multiset keeps duplicates: an index dealt to two shards makes it longer than the list,
      // and one left out makes it shorter.
      std::multiset<std::size_t> seen;
      // Starting values for a running minimum and maximum: no share can be larger than the whole
      // list.
      std::size_t least = total, most = 0;
      for (std::size_t k = 1; k <= n; ++k) {
        const std::vector<std::size_t> share = ShardIndexes(total, {k, n});
        // Checked on each share here, because the multiset sorts what it is given and would hide a
        // wrong order.
        EXPECT_TRUE(std::is_sorted(share.begin(), share.end()));
        seen.insert(share.begin(), share.end());
        least = std::min(least, share.size());
        most = std::max(most, share.size());
      }
      std::vector<std::size_t> all(total);
      std::iota(all.begin(), all.end(), 0);
      EXPECT_EQ(std::vector<std::size_t>(seen.begin(), seen.end()), all);
      // 17 entries over 7 shards give three shares of 3 and four of 2. With 150 shards for 5
      // entries the shares are 1 or 0. The inner min keeps the unsigned subtraction from wrapping
      // below zero.
      EXPECT_LE(most - std::min(least, most), 1u);
    }
  }
}

}  // namespace
}  // namespace picresize::cli
