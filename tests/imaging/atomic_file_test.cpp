// WriteFileAtomically over real files: what becomes of an earlier file, and what a write
// that dies part-way leaves behind. Each case runs with both kinds of temporary file.
#include "imaging/encode/atomic_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/temporary_lock.h"
#include "test_pictures.h"
#include "tests/platform/read_only_mount.h"

namespace picresize::testing {
namespace {

using imaging::AtomicWriteOptions;
using imaging::WriteFileAtomically;
namespace fn = failure_number;

const Bytes kEarlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
const Bytes kNew = {'n', 'e', 'w', ' ', 'b', 'y', 't', 'e', 's'};

struct Kind {
  const char* name;
  AtomicWriteOptions options;
};
const Kind kKinds[] = {{"unnamed temporary", {true}}, {"named temporary", {false}}};

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

// Sets the umask for one test and puts the earlier one back.
class Umask {
 public:
  explicit Umask(mode_t mask) : before_(::umask(mask)) {}
  ~Umask() { ::umask(before_); }

 private:
  mode_t before_;
};

TEST(AtomicFile, AReplacedFileKeepsItsPermissionBitsAndItsOwner) {
  const Umask umask(022);
  constexpr uid_t kOwner = 4321;
  constexpr gid_t kGroup = 4322;
  for (const Kind& kind : kKinds) {
    for (const mode_t mode : {0600, 0640, 0604, 0660, 0700, 0200, 01644}) {
      TempDir dir;
      const std::string path = dir.file("photo.jpg");
      WriteAll(path, kEarlier);
      ASSERT_EQ(::chmod(path.c_str(), mode), 0);
      const bool root = ::geteuid() == 0;
      if (root) {
        ASSERT_EQ(::chown(path.c_str(), kOwner, kGroup), 0);
      }

      const Status s = WriteFileAtomically(path, kNew, kind.options);
      ASSERT_TRUE(s.ok()) << kind.name << " " << std::oct << mode << ": " << s.failure().Text(picresize::Language::kChinese);
      EXPECT_EQ(ReadAll(path), kNew) << kind.name;
      const struct stat st = StatOf(path);
      EXPECT_EQ(st.st_mode & 07777, mode) << kind.name << " " << std::oct << mode;
      if (root) {
        EXPECT_EQ(st.st_uid, kOwner) << kind.name;
        EXPECT_EQ(st.st_gid, kGroup) << kind.name;
      }
      EXPECT_EQ(dir.names(), std::vector<std::string>{"photo.jpg"}) << kind.name;
    }
  }
}

TEST(AtomicFile, ANewFileGetsTheModeThatTheUmaskLeaves) {
  for (const Kind& kind : kKinds) {
    for (const mode_t mask : {022, 077, 002}) {
      const Umask umask(mask);
      TempDir dir;
      ASSERT_TRUE(WriteFileAtomically(dir.file("new.jpg"), kNew, kind.options).ok()) << kind.name;
      EXPECT_EQ(StatOf(dir.file("new.jpg")).st_mode & 07777, 0666 & ~mask) << kind.name;
      EXPECT_EQ(dir.names(), std::vector<std::string>{"new.jpg"}) << kind.name;
    }
  }
}

// Root may write anything, so the bits alone decide: a file without a write bit is kept.
TEST(AtomicFile, AReadOnlyEarlierFileIsNeverReplaced) {
  for (const Kind& kind : kKinds) {
    for (const mode_t mode : {0444, 0400, 0555, 0000}) {
      TempDir dir;
      const std::string path = dir.file("photo.jpg");
      WriteAll(path, kEarlier);
      ASSERT_EQ(::chmod(path.c_str(), mode), 0);
      const struct stat before = StatOf(path);

      const Status s = WriteFileAtomically(path, kNew, kind.options);
      ASSERT_FALSE(s.ok()) << kind.name << " " << std::oct << mode;
      EXPECT_EQ(s.failure().number, fn::kPathFileAccessError);
      EXPECT_EQ(s.failure().Text(picresize::Language::kChinese), "输出文件是只读的：" + path);
      EXPECT_EQ(ReadAll(path), kEarlier) << kind.name;
      const struct stat after = StatOf(path);
      EXPECT_EQ(after.st_ino, before.st_ino) << kind.name;
      EXPECT_EQ(after.st_mode, before.st_mode) << kind.name;
      EXPECT_EQ(dir.names(), std::vector<std::string>{"photo.jpg"}) << kind.name;
    }
  }
}

TEST(AtomicFile, AFolderNamedLikeTheOutputFailsAsAFolder) {
  for (const Kind& kind : kKinds) {
    TempDir dir;
    const std::string path = dir.file("x.jpg");
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    WriteAll(path + "/inside.jpg", kEarlier);

    const Status s = WriteFileAtomically(path, kNew, kind.options);
    ASSERT_FALSE(s.ok()) << kind.name;
    EXPECT_EQ(s.failure().number, fn::kPathFileAccessError) << kind.name;
    EXPECT_EQ(s.failure().Text(picresize::Language::kChinese), "是一个文件夹：" + path) << kind.name;
    EXPECT_TRUE(S_ISDIR(StatOf(path).st_mode));
    EXPECT_EQ(ReadAll(path + "/inside.jpg"), kEarlier);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"x.jpg"}) << kind.name;
  }
}

TEST(AtomicFile, AReadOnlyFileSystemIsNamedAsSuch) {
  for (const Kind& kind : kKinds) {
    const ReadOnlyMountRun run = InReadOnlyMount(
        [](const std::string& folder) { WriteAll(folder + "/photo.jpg", kEarlier); },
        [&kind](const std::string& folder) {
          const std::string path = folder + "/photo.jpg";
          const Status s = WriteFileAtomically(path, kNew, kind.options);
          if (s.ok()) return std::string("written");
          // The path is the same in every run of the child: compare the words before it.
          const std::string& d = s.failure().Text(picresize::Language::kChinese);
          return std::to_string(s.failure().number) + " " + d.substr(0, d.size() - path.size()) +
                 (ReadAll(path) == kEarlier ? " kept" : " lost");
        });
    if (!run.available) GTEST_SKIP() << "no read-only mount here: " << run.why;
    EXPECT_EQ(run.output, "70 文件系统是只读的： kept") << kind.name;
  }
}

// A process that dies part-way through a write, as one killed in the middle of a batch:
// the file-size limit stops it with SIGXFSZ, whose default action ends the process at once
// (no handler, no unwinding), at a point in the write that is the same every run.
pid_t WriteUntilKilled(const std::string& path, const AtomicWriteOptions& options) {
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::signal(SIGXFSZ, SIG_DFL);
    const rlimit small{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &small);
    const Status s = WriteFileAtomically(path, Bytes(1 << 16, 0x5A), options);
    ::_exit(s.ok() ? 0 : 1);  // not reached when the limit ends the process
  }
  return child;
}

TEST(AtomicFile, AWriteKilledPartWayLeavesNoFileWhereUnnamedTemporariesExist) {
  TempDir dir;
  const std::string path = dir.file("photo.jpg");
  WriteAll(path, kEarlier);
  const pid_t child = WriteUntilKilled(path, {true});
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  EXPECT_EQ(ReadAll(path), kEarlier);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"photo.jpg"});
}

// Where the file system has no unnamed files, the named temporary of a killed write stays:
// it is hidden, and its name says whose it is and which process left it.
TEST(AtomicFile, AWriteKilledPartWayLeavesOneRecognisableNamedTemporaryElsewhere) {
  TempDir dir;
  const std::string path = dir.file("photo.jpg");
  WriteAll(path, kEarlier);
  const pid_t child = WriteUntilKilled(path, {false});
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  EXPECT_EQ(ReadAll(path), kEarlier);
  const std::vector<std::string> names = dir.names();
  ASSERT_EQ(names.size(), 2u);
  const std::regex ours("\\.picresize-" + std::to_string(child) + "-[0-9a-f]{16}\\.tmp");
  EXPECT_TRUE(std::regex_match(names[0], ours)) << names[0];
  EXPECT_EQ(names[1], "photo.jpg");
  // Its writer is gone, and so is its lock: the next batch into the folder removes it.
  EXPECT_EQ(RemoveAbandonedTemporaries(dir.path()), 1u);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"photo.jpg"});
  EXPECT_EQ(ReadAll(path), kEarlier);
}

// A writer stopped in the middle of writing its named temporary, alive: the file-size limit
// raises SIGXFSZ, whose handler waits there for good.
void WaitForever(int) {
  for (;;) ::pause();
}

pid_t WriteAndHang(const std::string& path) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, WaitForever);
    const rlimit small{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &small);
    const Status s = WriteFileAtomically(path, Bytes(1 << 16, 0x5A), {false});
    ::_exit(s.ok() ? 0 : 1);  // not reached: the handler never returns
  }
  return child;
}

TEST(AtomicFile, ALiveWritersNamedTemporaryIsNeverRemovedAndADeadOnesIs) {
  TempDir dir;
  const std::string path = dir.file("photo.jpg");
  WriteAll(path, kEarlier);
  const pid_t child = WriteAndHang(path);
  ASSERT_GT(child, 0);
  // Until the temporary has reached the limit, where the writer stops.
  std::vector<std::string> names;
  for (int tries = 0; tries < 2000; ++tries) {
    names = dir.names();
    if (names.size() == 2 && ::access(dir.file(names[0]).c_str(), F_OK) == 0) {
      struct stat st {};
      if (::stat(dir.file(names[0]).c_str(), &st) == 0 && st.st_size >= 4096) break;
    }
    ::usleep(1000);
  }
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(RemoveAbandonedTemporaries(dir.path()), 0u);
  EXPECT_EQ(dir.names(), names);
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  EXPECT_EQ(RemoveAbandonedTemporaries(dir.path()), 1u);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"photo.jpg"});
  EXPECT_EQ(ReadAll(path), kEarlier);
}

}  // namespace
}  // namespace picresize::testing
