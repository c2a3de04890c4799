// picresize-batch run inside a container that is only made up: its cgroup files (v1 and
// v2) are fake ones mounted over the real ones in the program's own mount namespace
// (tests/platform/fake_cgroup_mount.h). Nothing enforces the fake limit; what is seen is
// what the program makes of it: under a cgroup that others have nearly filled, a picture
// that needs more than what is left fails at once (the kernel would end the whole batch
// for it), and the small one beside it is done.
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonObject>
#include <QProcess>
#include <map>
#include <string>
#include <unistd.h>

#include "tests/cli/program_run.h"
#include "tests/platform/fake_cgroup_mount.h"

namespace picresize {
namespace {

using testing::JsonLines;

struct Container {
  const char* name;
  std::string procCgroup;
  std::map<std::string, std::string> files;
};

class ContainerLimits : public testing::ProgramFolders, public ::testing::WithParamInterface<Container> {};

// 1 GiB, of which the other processes of the cgroup use all but 30 MB: a 4000 x 3000 picture
// kept at its size needs 36 MB for its pixels alone; one of 64 x 48 needs next to nothing.
TEST_P(ContainerLimits, APictureAboveWhatTheCgroupLeavesFailsAtOnceAndTheRestIsDone) {
  if (const std::string why = testing::FakeCgroupsUnavailable(); !why.empty()) GTEST_SKIP() << why;
  QImage large(4000, 3000, QImage::Format_RGB32);
  large.fill(Qt::darkGreen);
  ASSERT_TRUE(large.save(Src() + QStringLiteral("/a-large.jpg"), "JPG", 90));
  QImage small(64, 48, QImage::Format_RGB32);
  small.fill(Qt::darkRed);
  ASSERT_TRUE(small.save(Src() + QStringLiteral("/b-small.jpg"), "JPG", 90));

  testing::TempTree tree;
  const testing::FakeCgroups fake = testing::WriteFakeCgroups(tree, GetParam().procCgroup, GetParam().files);
  QProcess process;
  process.setChildProcessModifier([fake] {
    if (testing::MountFakeCgroups(fake) != 0) ::_exit(125);
  });
  process.start(QStringLiteral(PICRESIZE_BATCH_PROGRAM),
                {QStringLiteral("--json"), QStringLiteral("--keep-aspect"), QStringLiteral("--shrink-only"),
                 QStringLiteral("-W"), QStringLiteral("4000"), QStringLiteral("-H"), QStringLiteral("3000"), Src(),
                 Out()});
  const testing::Ran ran = testing::FinishRun(process);
  ASSERT_EQ(ran.status, 1) << ran.err.toStdString();
  const std::vector<QJsonObject> lines = JsonLines(ran.out);
  ASSERT_EQ(lines.size(), 3u) << ran.out.toStdString();
  EXPECT_FALSE(lines[0].value("ok").toBool());
  EXPECT_EQ(lines[0].value("code").toString(), QStringLiteral("out-of-memory"));
  EXPECT_EQ(lines[0].value("reason").toString(), QStringLiteral("图片太大：内存不足"));
  EXPECT_TRUE(lines[1].value("ok").toBool()) << lines[1].value("reason").toString().toStdString();
  EXPECT_EQ(lines[2].value("done").toInt(), 1);
  EXPECT_EQ(lines[2].value("failed").toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cgroups, ContainerLimits,
    ::testing::Values(
        Container{"v1", "12:memory:/docker/abc\n4:cpu,cpuacct:/docker/abc\n",
                  {{"memory/memory.limit_in_bytes", "1073741824\n"},
                   {"memory/memory.usage_in_bytes", "1043741824\n"},
                   {"cpu/cpu.cfs_quota_us", "200000\n"},
                   {"cpu/cpu.cfs_period_us", "100000\n"}}},
        Container{"v2", "0::/job\n",
                  {{"cgroup.controllers", "cpu memory\n"},
                   {"job/memory.max", "1073741824\n"},
                   {"job/memory.current", "1043741824\n"}}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace picresize
