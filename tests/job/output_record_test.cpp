// The record of what picresize-batch wrote: its lines read back whatever the names hold and
// never when torn or damaged, appends from many threads and processes that all survive,
// the names it keeps (shards that start at different times agreeing on each), and the plan
// for each output (write, replace, skip, or leave another program's file alone).
#include "job/output_record.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "job/output_names.h"
#include "job/output_plan.h"

namespace picresize::job {
namespace {

// Builds a finished line: the source stamp holds the given byte count and a fixed time, the output
// stamp is a fixed 321 bytes with its own time, and beingWritten keeps its default. No file a test
// writes has that output stamp, so a case that needs a match has to set outputStamp itself.
RecordLine Line(std::string output, std::string source, std::uint64_t bytes = 1000) {
  return {std::move(output), std::move(source), {bytes, 1'700'000'000'123'456'789LL}, "size=300x400 fit=exact",
          {321, 1'700'000'001'000'000'001LL}};
}

// Binary mode keeps every byte as it is on disk. A file that can't be opened reads as an empty
// string, not as an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held. The stream closes on return, so the bytes are there for the
// next call that opens or stamps the file.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Round trip through FormatRecordLine and ParseRecord. The names hold what could break a line
// format: tabs, line feeds, backslashes, control bytes and bytes that are not UTF-8. The stamps
// add a negative time, and the last line adds the beingWritten flag with an empty output stamp.
TEST(OutputRecord, ALineReadsBackWhateverItsNamesHold) {
  const std::vector<RecordLine> lines = {
      Line("IMG_0001 (2).JPG", "/photos/2024/IMG_0001.JPG"),
      Line("tab\there.jpg", "/a\tb/new\nline\\back.jpg"),
      Line("\x01\x7f\x1b.jpg", "/raw/\xff\xfe not utf-8.jpg"),
      Line("照片.jpg", "/照片/picresize-record 1\t.jpg"),
      {"before-1970.jpg", "/x.jpg", {0, -1'999'999'999LL}, "", {0, 0}},
      {"being-written.jpg", "/x.jpg", {5, 6}, "size=1x1", {}, true},
  };
  std::string bytes;
  for (const RecordLine& line : lines) {
    const std::string text = FormatRecordLine(line);
    // One line each: nothing a name holds may end it early.
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
    bytes += text;
  }
  // The lines are parsed together from one buffer, so a name that spilled over its line would also
  // spoil its neighbours. Their order must hold too.
  EXPECT_EQ(ParseRecord(bytes), lines);
}

// Cuts the third line at every length and then damages each of its bytes in turn. The two whole
// lines in front show that a bad tail costs nothing that came before it.
TEST(OutputRecord, ATornOrDamagedLineIsNeverRead) {
  const std::string whole = FormatRecordLine(Line("a.jpg", "/p/a.jpg")) + FormatRecordLine(Line("b.jpg", "/p/b.jpg"));
  const std::string third = FormatRecordLine(Line("c.jpg", "/p/c.jpg"));
  // What a killed writer leaves: any part of a line, then (the next writer) a whole one.
  for (std::size_t cut = 0; cut < third.size(); ++cut) {
    const std::vector<RecordLine> read = ParseRecord(whole + third.substr(0, cut));
    // The longest cut, size - 1, lacks only the LF, and even that line doesn't count: without its
    // LF a line is not finished.
    ASSERT_EQ(read.size(), 2U) << cut;
    EXPECT_EQ(read[1].output, "b.jpg");
    // Cut just before its LF, the line is whole: the next writer's LF ends it.
    const std::vector<RecordLine> after = ParseRecord(whole + third.substr(0, cut) + "\n" + third);
    // With cut = size - 1 the added LF completes the torn line, so c.jpg is read twice and there
    // are 4 lines. Every shorter cut leaves a fragment that is dropped, which gives 3; at cut = 0
    // the fragment is just an empty line.
    ASSERT_EQ(after.size(), cut + 1 == third.size() ? 4U : 3U) << cut;
    // Holds in both cases, since with 4 lines the third and the fourth are both c.jpg.
    EXPECT_EQ(after[2].output, "c.jpg");
  }
  // Any byte changed (a bit flipped, a zero where the disk lost data) fails the line's CRC.
  for (std::size_t at = 0; at + 1 < third.size(); ++at) {
    // The loop stops before the final LF, so only bytes inside the line are changed, each in two
    // ways.
    for (const char damage : {'\0', static_cast<char>(third[at] ^ 0x01)}) {
      std::string broken = third;
      broken[at] = damage;
      EXPECT_TRUE(ParseRecord(broken).empty()) << at;
    }
  }
}

// Starts from a record with one whole line and a 30-byte fragment that has no LF, then lets 4
// processes of 4 threads append 50 lines each. The first append after the fragment must not be
// glued to it, or that line would be lost as well.
TEST(OutputRecord, AppendsFromThreadsAndProcessesAllReadBackAfterATornTail) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string folder = dir.path().toStdString();
  const std::string path = folder + "/" + std::string(kRecordFileName);
  {
    auto record = OutputRecord::Open(folder, true);
    ASSERT_TRUE(record.ok());
    // The record is closed at the end of this block, before the file is rewritten below with its
    // torn tail.
    ASSERT_TRUE(record.value()->Append(Line("first.jpg", "/p/first.jpg")).ok());
  }
  // A writer killed mid-line.
  WriteFile(path, ReadFile(path) + FormatRecordLine(Line("torn.jpg", "/p/torn.jpg")).substr(0, 30));

  constexpr int kProcesses = 4;
  constexpr int kThreads = 4;
  constexpr int kEach = 50;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    // The fork comes before this test starts any thread: each child starts its own threads
    // afterwards.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // A child must leave through _exit. Returning would carry on with the parent's test run and
    // let the QTemporaryDir destructor remove the folder that the others still write to. Status 2
    // means the record didn't open, 1 that an append or the flush failed.
    if (child == 0) {
      // Each process its own open record, as shards on one folder have.
      auto record = OutputRecord::Open(folder, true);
      if (!record.ok()) ::_exit(2);
      std::vector<std::thread> threads;
      bool failed = false;
      for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the threads run; p stays the
        // same within one child.
        threads.emplace_back([&, t] {
          for (int i = 0; i < kEach; ++i) {
            // Process, thread and index make each name unique, so no line replaces another in
            // Latest() and the count below can be exact.
            const std::string name = std::to_string(p) + "-" + std::to_string(t) + "-" + std::to_string(i) + ".jpg";
            if (!record.value()->Append(Line(name, "/p/" + name)).ok()) failed = true;
          }
        });
      }
      // All threads are joined before the flush, so that it covers every append of this process.
      for (std::thread& thread : threads) thread.join();
      ::_exit(failed || !record.value()->Flush().ok() ? 1 : 0);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    // Waiting for every child before the record is opened again makes sure that all their lines
    // are written by then.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto reread = OutputRecord::Open(folder, false);
  ASSERT_TRUE(reread.ok());
  const std::vector<RecordLine>& lines = reread.value()->Latest();
  // 1 + 4 * 4 * 50 = 801: first.jpg and the 800 appended lines, without the torn one.
  EXPECT_EQ(lines.size(), 1U + kProcesses * kThreads * kEach);
  EXPECT_NE(reread.value()->LatestFor("first.jpg"), nullptr);
  EXPECT_EQ(reread.value()->LatestFor("torn.jpg"), nullptr);
  // The last name of the last thread in the last process.
  EXPECT_NE(reread.value()->LatestFor("3-3-49.jpg"), nullptr);
}

TEST(OutputRecord, ARecordThatCannotBeUsedIsAFailureAndADryRunMakesNone) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string folder = dir.path().toStdString();
  auto none = OutputRecord::Open(folder, false);
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none.value()->Latest().empty());
  // Opening with false gave an empty record and left no file behind.
  EXPECT_NE(::access((folder + "/" + std::string(kRecordFileName)).c_str(), F_OK), 0);
  // A folder, or a link, of the record's name.
  ASSERT_EQ(::mkdir((folder + "/" + std::string(kRecordFileName)).c_str(), 0700), 0);
  // A folder in the record's place fails both ways of opening. Reading must not take it for a
  // record that isn't there yet, which would pass as empty.
  for (const bool writable : {true, false}) {
    auto refused = OutputRecord::Open(folder, writable);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.failure().code(), "record-unusable");
  }
}

TEST(OutputRecord, EachPictureKeepsItsNameAndANewOneTakesTheNextFreeOne) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string out = dir.path().toStdString();
  WriteFile(out + "/IMG_0001.JPG", "x");
  WriteFile(out + "/gone-but-there.jpg", "x");
  const auto record = OutputRecord::InMemory({
      Line("IMG_0001.JPG", "/p/2023/IMG_0001.JPG"),
      Line("IMG_0001 (2).JPG", "/p/2024/IMG_0001.JPG"),
      Line("IMG_0001.png", "/p/2024/IMG_0001.JPG"),
      Line("gone-but-there.jpg", "/p/removed/gone-but-there.jpg"),
      Line("gone.jpg", "/p/removed/gone.jpg"),
  });
  struct Case {
    const char* what;
    std::vector<std::string> paths;
    // An empty extension lets each picture keep its own; ".png" gives all outputs that type.
    std::string extension;
    std::vector<std::string> names;
  };
  // In the first case 2023 and 2024 get their recorded names back, and 2023b, though listed
  // between them, takes the next number, 3. In the fourth, both old pictures are unlisted: one
  // output is still on disk, so the newcomer becomes "(2)", while gone.jpg has no file and can be
  // given away.
  const std::vector<Case> cases = {
      {"a picture that sorts between two keeps neither's name",
       {"/p/2023/IMG_0001.JPG", "/p/2023b/IMG_0001.JPG", "/p/2024/IMG_0001.JPG"},
       "",
       {"IMG_0001.JPG", "IMG_0001 (3).JPG", "IMG_0001 (2).JPG"}},
      {"a picture listed first keeps its number",
       {"/p/2024/IMG_0001.JPG", "/p/2023/IMG_0001.JPG"},
       "",
       {"IMG_0001 (2).JPG", "IMG_0001.JPG"}},
      {"another type keeps names per type: 2024's PNG was the first",
       {"/p/2023/IMG_0001.JPG", "/p/2024/IMG_0001.JPG"},
       ".png",
       {"IMG_0001 (2).png", "IMG_0001.png"}},
      {"a removed picture's output still there keeps its name taken; a gone one's is free",
       {"/p/new/gone-but-there.jpg", "/p/new/gone.jpg"},
       "",
       {"gone-but-there (2).jpg", "gone.jpg"}},
      {"a picture listed twice keeps its name once; 2024's, unlisted and its file gone, is free",
       {"/p/2023/IMG_0001.JPG", "/p/2023/IMG_0001.JPG"},
       "",
       {"IMG_0001.JPG", "IMG_0001 (2).JPG"}},
  };
  for (const Case& c : cases) {
    const EarlierNames earlier = NamesFromRecord(*record, c.paths, c.paths, c.extension, out);
    EXPECT_EQ(OutputNames(c.paths, c.extension, earlier), c.names) << c.what;
  }
  // Nothing recorded: the names of the list alone.
  const std::vector<std::string> list = {"/q/a/x.jpg", "/q/b/x.jpg", "/q/x (2).jpg"};
  EXPECT_EQ(OutputNames(list, "", NamesFromRecord(*OutputRecord::InMemory({}), list, list, "", out)), OutputNames(list));
}

// Shards read the record when they start, and the others may have written part of their
// shares by then: whichever part, every shard gives every picture the same name.
TEST(OutputRecord, ShardsThatStartAtDifferentTimesAgreeOnEveryName) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string out = dir.path().toStdString();
  const std::vector<std::string> paths = {"/p/a/x.jpg", "/p/b/x.jpg",       "/p/x (2).jpg", "/p/c/X.JPG",
                                          "/p/d/y.jpg", "/p/e/x (2).jpg", "/p/f/y.jpg"};
  // An earlier run named some of them already, and one picture that is no longer listed.
  const std::vector<RecordLine> earlier = {Line("x.jpg", "/p/b/x.jpg"), Line("y (2).jpg", "/p/gone/y.jpg")};
  WriteFile(out + "/x.jpg", "x");
  WriteFile(out + "/y (2).jpg", "x");
  // Names the whole list from a record holding just these lines. The files on disk stay the same
  // two throughout, so only the lines differ between calls.
  const auto namesWith = [&](const std::vector<RecordLine>& lines) {
    const auto record = OutputRecord::InMemory(lines);
    return OutputNames(paths, "", NamesFromRecord(*record, paths, paths, "", out));
  };
  const std::vector<std::string> atStart = namesWith(earlier);
  // b keeps the recorded x.jpg. a can't have "x (2).jpg", which is the third picture's own name,
  // so it gets 3, and X.JPG gets 4 because names that differ only in case collide. "y (2).jpg" is
  // still on disk for an unlisted picture, so the second y gets 3.
  EXPECT_EQ(atStart, (std::vector<std::string>{"x (3).jpg", "x.jpg", "x (2).jpg", "X (4).JPG", "y.jpg",
                                               "x (2) (2).jpg", "y (3).jpg"}));
  // Seven pictures give 128 subsets; bit i set means that picture i is already in the record.
  for (unsigned written = 0; written < (1U << paths.size()); ++written) {
    std::vector<RecordLine> lines = earlier;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      // The picture /p/b/x.jpg is left out because the earlier run's line for it is there already.
      if ((written & (1U << i)) != 0 && paths[i] != "/p/b/x.jpg") lines.push_back(Line(atStart[i], paths[i]));
    }
    EXPECT_EQ(namesWith(lines), atStart) << "written: " << written;
  }
}

// PlanOutput weighs the file on disk, the recorded line for its name, the line now wanted and the
// rules. Each case sets these up and compares the action alone.
TEST(OutputRecord, OnlyItsOwnFileIsReplacedAndOnlyAMatchingWholeOneSkipped) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string out = dir.path().toStdString();
  // A whole JPEG by structure: SOI, a frame header of 2 x 2, EOI.
  const std::string jpeg = std::string("\xFF\xD8\xFF\xC0\x00\x0B\x08\x00\x02\x00\x02\x01\x01\x11\x00\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00\x00\xFF\xD9", 28);
  const std::string mine = out + "/mine.jpg";
  const std::string other = out + "/other.jpg";
  const std::string broken = out + "/broken.jpg";
  WriteFile(mine, jpeg);
  WriteFile(other, jpeg);
  // The first 10 of the 28 bytes begin like a JPEG but lack its end, so this file is not whole.
  WriteFile(broken, jpeg.substr(0, 10));
  RecordLine made = Line("mine.jpg", "/p/mine.jpg");
  // Taken after the file is written, since the stamp must be that of the file now on disk for the
  // record to claim it.
  made.outputStamp = *StampOf(mine);
  RecordLine otherLine = Line("other.jpg", "/p/other.jpg");
  otherLine.outputStamp = {1, 2};  // the file there is not the one written
  RecordLine begun = Line("other-begun.jpg", "/p/other.jpg");
  // Its output stamp doesn't match the file either, yet the expected action is to replace it,
  // where other.jpg is refused: the mark that writing had begun makes the difference.
  begun.beingWritten = true;
  const std::string otherBegun = out + "/other-begun.jpg";
  WriteFile(otherBegun, jpeg);
  const auto record = OutputRecord::InMemory({made, otherLine, Line("broken.jpg", "/p/broken.jpg"), begun});
  RecordLine changed = made;
  // One byte more in the source is enough to make the output out of date.
  changed.sourceStamp.bytes += 1;
  RecordLine otherSettings = made;
  otherSettings.settings = "size=20x40 fit=exact";
  struct Case {
    const char* what;
    std::string path;
    RecordLine wanted;
    // In the order used below: resume, overwrite files of others, and the output type. Empty
    // braces leave the defaults.
    PlanRules rules;
    OutputAction action;
  };
  const std::vector<Case> cases = {
      {"nothing there", out + "/new.jpg", Line("new.jpg", "/p/new.jpg"), {}, OutputAction::kWrite},
      {"its own file", mine, made, {}, OutputAction::kReplace},
      {"its own file, resumed", mine, made, {true, false, ".jpg"}, OutputAction::kSkip},
      {"resumed, the picture changed", mine, changed, {true, false, ".jpg"}, OutputAction::kReplace},
      {"resumed, other settings", mine, otherSettings, {true, false, ".jpg"}, OutputAction::kReplace},
      {"resumed, another picture's", mine, Line("mine.jpg", "/p/else.jpg"), {true, false, ".jpg"},
       OutputAction::kReplace},
      {"a whole file recorded, but not the one written", other, otherLine, {true, false, ".jpg"},
       OutputAction::kRefuse},
      {"another program's, overwritten", other, otherLine, {false, true, ".jpg"}, OutputAction::kReplace},
      {"no record of it", out + "/mine.jpg", made, {}, OutputAction::kReplace},
      {"a run was killed between beginning it and saying what it wrote", otherBegun, begun, {true, false, ".jpg"},
       OutputAction::kReplace},
      {"a recorded name cut short, as a crash leaves it", broken, Line("broken.jpg", "/p/broken.jpg"),
       {true, false, ".jpg"}, OutputAction::kReplace},
  };
  for (const Case& c : cases) {
    const std::string name = c.path.substr(c.path.rfind('/') + 1);
    // For broken.jpg the recorded stamp doesn't match, as with other.jpg, but a file that isn't
    // whole under a recorded name may be replaced, while a whole one is refused.
    EXPECT_EQ(PlanOutput(*record, c.path, name, c.wanted, c.rules).action, c.action) << c.what;
  }
  const auto empty = OutputRecord::InMemory({});
  // The file is whole and equals the wanted line's stamp, but with an empty record that proves
  // nothing, so resuming neither skips nor replaces it.
  EXPECT_EQ(PlanOutput(*empty, mine, "mine.jpg", made, {true, false, ".jpg"}).action, OutputAction::kRefuse)
      << "a file that no record names";
  EXPECT_EQ(PlanOutput(*empty, broken, "broken.jpg", made, {}).action, OutputAction::kRefuse)
      << "a broken file that no record names is another program's too";
}

}  // namespace
}  // namespace picresize::job
