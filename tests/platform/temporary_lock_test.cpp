// Temporaries that a dead writer left, told from a live writer's by the lock it holds: what
// the cleanup removes and what it leaves, with the lock held by another process.
#include "platform/temporary_lock.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/temporary_name.h"
#include "platform/unique_fd.h"
#include "tests/platform/temp_tree.h"

namespace picresize::testing {
namespace {

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

TEST(TemporaryName, TellsOurNamesFromOthers) {
  const struct {
    const char* name;
    bool ours;
  } rows[] = {
      {".picresize-123-0123456789abcdef.tmp", true},
      {".picresize-1-ffffffffffffffff.tmp", true},
      {".picresize--0123456789abcdef.tmp", false},     // no process id
      {".picresize-12a-0123456789abcdef.tmp", false},  // not a number
      {".picresize-123-0123456789ABCDEF.tmp", false},  // the digits are lower case
      {".picresize-123-0123456789abcde.tmp", false},   // one digit short
      {".picresize-123-0123456789abcdef0.tmp", false},
      {".picresize-123-0123456789abcdef.tmp~", false},
      {"picresize-123-0123456789abcdef.tmp", false},
      {".picresize-notes.tmp", false},
      {"photo.jpg", false},
  };
  for (const auto& row : rows) EXPECT_EQ(IsTemporaryName(row.name), row.ours) << row.name;
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(IsTemporaryName(TemporaryName()));
}

// A child that creates `path` and holds its lock until killed; returns once it holds it.
pid_t HoldLockInChild(const std::string& path) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    const char ok = fd >= 0 && LockTemporary(fd) ? 'y' : 'n';
    [[maybe_unused]] const ssize_t told = ::write(ready[1], &ok, 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char ok = 'n';
  const bool told = ::read(ready[0], &ok, 1) == 1 && ok == 'y';
  ::close(ready[0]);
  if (!told) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return -1;
  }
  return child;
}

TEST(RemoveAbandonedTemporaries, RemovesWhatADeadWriterLeftAndLeavesALiveOnesAndAllElse) {
  TempTree tree;
  const std::string dead = tree.Path(".picresize-4242-00000000000000aa.tmp");
  const std::string live = tree.Path(".picresize-4243-00000000000000bb.tmp");
  tree.File(".picresize-4242-00000000000000aa.tmp");
  // Not ours by their names, or not files: never touched.
  tree.File("photo.jpg");
  tree.File(".picresize-notes.tmp");
  tree.Dir(".picresize-4244-00000000000000cc.tmp");
  tree.Fifo(".picresize-4245-00000000000000dd.tmp");
  tree.Link(".picresize-4246-00000000000000ee.tmp", "photo.jpg");

  const pid_t holder = HoldLockInChild(live);
  ASSERT_GT(holder, 0);
  EXPECT_EQ(RemoveAbandonedTemporaries(tree.root()), 1u);
  EXPECT_FALSE(Exists(dead));
  EXPECT_TRUE(Exists(live));  // its writer is alive
  for (const char* kept : {"photo.jpg", ".picresize-notes.tmp", ".picresize-4244-00000000000000cc.tmp",
                           ".picresize-4245-00000000000000dd.tmp", ".picresize-4246-00000000000000ee.tmp"}) {
    EXPECT_TRUE(Exists(tree.Path(kept))) << kept;
  }

  // The writer dies as a SIGKILL ends it: the system lets go of its lock.
  ASSERT_EQ(::kill(holder, SIGKILL), 0);
  ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
  EXPECT_EQ(RemoveAbandonedTemporaries(tree.root()), 1u);
  EXPECT_FALSE(Exists(live));
  EXPECT_TRUE(Exists(tree.Path("photo.jpg")));
}

TEST(RemoveAbandonedTemporaries, AWriterThatLocksAfterARemovalFindsItsNameGone) {
  TempTree tree;
  const std::string name = tree.Path(".picresize-7-0000000000000001.tmp");
  // Created but not locked yet, as a writer is for a moment: the cleanup takes it...
  UniqueFd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  ASSERT_TRUE(fd.valid());
  EXPECT_EQ(RemoveAbandonedTemporaries(tree.root()), 1u);
  // ...and the writer, once it holds its lock, sees that and takes another name.
  ASSERT_TRUE(LockTemporary(fd.get()));
  EXPECT_FALSE(StillNamed(fd.get(), name));
  // Locked first, the cleanup leaves it (the locks belong to open files, not processes, so
  // they conflict within one process too).
  UniqueFd other(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  ASSERT_TRUE(other.valid());
  ASSERT_TRUE(LockTemporary(other.get()));
  EXPECT_EQ(RemoveAbandonedTemporaries(tree.root()), 0u);
  EXPECT_TRUE(StillNamed(other.get(), name));
}

TEST(RemoveAbandonedTemporaries, AFolderThatCannotBeOpenedRemovesNothing) {
  EXPECT_EQ(RemoveAbandonedTemporaries("/nonexistent/picresize-test"), 0u);
}

}  // namespace
}  // namespace picresize::testing
