// picresize-batch end to end with the options that change which pictures are written and
// at what size: --keep-aspect and --shrink-only (the files and the JSON sizes), and
// --skip-existing (a run resumed after a partial, damaged or stopped one, shards included,
// ends with exactly the files of one whole run and redoes only what was missing or broken).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <map>
#include <set>
#include <vector>

#include <sys/stat.h>

#include "tests/cli/program_run.h"

namespace picresize {
namespace {

using testing::JsonLines;
using testing::ProgramFolders;
using testing::Ran;
using testing::RunBatchProgram;

// Adds to the program's folders the means to make source pictures, run the program and look at
// what it left. The void helpers use ASSERT, which ends only the helper: the test itself goes on
// after a failure in one. Helpers that return a value can use only EXPECT, since ASSERT needs a
// void function.
class FitAndResume : public ProgramFolders {
 protected:

  // The picture is one flat colour because the tests look at its size and at whether its output is
  // made again, not at what it shows. An existing file of the name is replaced, which one test
  // uses to change a source. A name with a folder in it needs that folder to exist already.
  void Jpeg(const QString& name, int width, int height) const {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    ASSERT_TRUE(image.save(Src() + u'/' + name, "JPG", 90));
  }

  static Ran Run(const QStringList& args) { return RunBatchProgram(args); }

  // Decodes the file instead of trusting the report. A missing or unreadable file gives a null
  // image of size 0 × 0, which fails the comparison with any real size.
  QSize OutSize(const QString& name) const { return QImage(Out() + u'/' + name).size(); }

  // Every file of `folder` by name, with its bytes.
  static std::map<QString, QByteArray> Files(const QString& folder) {
    // A map is sorted by name, so two folders can be compared with one ==, which covers the names,
    // their number and each byte. The listing leaves out the program's own record, which is not a
    // picture.
    std::map<QString, QByteArray> files;
    for (const QString& name : testing::FilesBesideRecord(folder)) {
      QFile file(folder + u'/' + name);
      EXPECT_TRUE(file.open(QIODevice::ReadOnly));
      files[name] = file.readAll();
    }
    return files;
  }

  // Tells a file that was left alone from one that was replaced by a new file with the same name
  // and bytes, which comparing contents cannot do.
  static ino_t Inode(const QString& path) {
    // The word struct is needed: the function stat hides the type of the same name. The braces
    // zero the structure, so a failed call returns 0 and not a random number.
    struct stat st {};
    EXPECT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0) << path.toStdString();
    return st.st_ino;
  }

  // Replaces the whole content, so empty bytes leave a file of length 0. The data reach the disk
  // file when `file` is destroyed at the end, before the caller starts the program.
  static void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }
};

TEST_F(FitAndResume, EachFitOptionGivesItsSizesInTheFilesAndTheJson) {
  // The shapes are chosen to meet different limits of a 30 × 40 box: one held by its width, one
  // with the box's own proportions, one smaller than the box, and three so long or narrow that a
  // side comes out near 1.
  Jpeg(QStringLiteral("a_wide.jpg"), 64, 48);
  Jpeg(QStringLiteral("b_tall.jpg"), 48, 64);
  Jpeg(QStringLiteral("c_small.jpg"), 20, 10);
  Jpeg(QStringLiteral("d_line.jpg"), 1000, 1);
  Jpeg(QStringLiteral("e_narrow.jpg"), 10, 200);
  Jpeg(QStringLiteral("f_flat.jpg"), 400, 20);
  struct Case {
    QStringList args;
    std::map<QString, QSize> sizes;
  };
  const QString W = QStringLiteral("-W"), H = QStringLiteral("-H"), size = QStringLiteral("--size");
  const QString keepAspect = QStringLiteral("--keep-aspect"), shrinkOnly = QStringLiteral("--shrink-only");
  const QStringList box = {W, QStringLiteral("30"), H, QStringLiteral("40")};
  // 64 × 48 into 30 wide: 22.5 high, rounded to the even 22.
  const std::map<QString, QSize> keptIn30x40 = {{"a_wide.jpg", {30, 22}}, {"b_tall.jpg", {30, 40}},
                                                {"c_small.jpg", {30, 15}}, {"d_line.jpg", {30, 1}},
                                                {"e_narrow.jpg", {2, 40}},  {"f_flat.jpg", {30, 2}}};
  // With proportions kept, 400 × 20 into 30 wide gives 1.5, rounded to the even 2, and 1000 × 1
  // gives 0.03, raised to 1, since no side may vanish. --shrink-only alone limits each side by
  // itself: 10 × 200 becomes 10 × 40 and 400 × 20 becomes 30 × 20. With only a height of 40 given,
  // 64 × 48 becomes 53 × 40, and 1000 × 1 grows to 40000 × 40.
  const std::vector<Case> cases = {
      {box,
       {{"a_wide.jpg", {30, 40}}, {"b_tall.jpg", {30, 40}}, {"c_small.jpg", {30, 40}}, {"d_line.jpg", {30, 40}},
        {"e_narrow.jpg", {30, 40}}, {"f_flat.jpg", {30, 40}}}},
      {box + QStringList{keepAspect}, keptIn30x40},
      {{size, QStringLiteral("30x40"), keepAspect}, keptIn30x40},
      {box + QStringList{keepAspect, shrinkOnly},
       {{"a_wide.jpg", {30, 22}}, {"b_tall.jpg", {30, 40}}, {"c_small.jpg", {20, 10}}, {"d_line.jpg", {30, 1}},
        {"e_narrow.jpg", {2, 40}}, {"f_flat.jpg", {30, 2}}}},
      {box + QStringList{shrinkOnly},
       {{"a_wide.jpg", {30, 40}}, {"b_tall.jpg", {30, 40}}, {"c_small.jpg", {20, 10}}, {"d_line.jpg", {30, 1}},
        {"e_narrow.jpg", {10, 40}}, {"f_flat.jpg", {30, 20}}}},
      // A side not given is not bounded: the proportions alone make it (the default 400 or
      // 300 of that side held 10 × 200 to 20 × 400 and 1000 × 1 to 300 × 1).
      {{W, QStringLiteral("30"), keepAspect},
       {{"a_wide.jpg", {30, 22}}, {"b_tall.jpg", {30, 40}}, {"c_small.jpg", {30, 15}}, {"d_line.jpg", {30, 1}},
        {"e_narrow.jpg", {30, 600}}, {"f_flat.jpg", {30, 2}}}},
      {{size, QStringLiteral("30x"), keepAspect},
       {{"a_wide.jpg", {30, 22}}, {"b_tall.jpg", {30, 40}}, {"c_small.jpg", {30, 15}}, {"d_line.jpg", {30, 1}},
        {"e_narrow.jpg", {30, 600}}, {"f_flat.jpg", {30, 2}}}},
      {{H, QStringLiteral("40"), keepAspect},
       {{"a_wide.jpg", {53, 40}}, {"b_tall.jpg", {30, 40}}, {"c_small.jpg", {80, 40}}, {"d_line.jpg", {40000, 40}},
        {"e_narrow.jpg", {2, 40}}, {"f_flat.jpg", {800, 40}}}},
      {{size, QStringLiteral("x40"), shrinkOnly},
       {{"a_wide.jpg", {64, 40}}, {"b_tall.jpg", {48, 40}}, {"c_small.jpg", {20, 10}}, {"d_line.jpg", {1000, 1}},
        {"e_narrow.jpg", {10, 40}}, {"f_flat.jpg", {400, 20}}}},
  };
  // All cases write to the same folder, so from the second on each run replaces the outputs of the
  // one before. That works without --overwrite because the program made those files itself.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(u' ').toStdString());
    QStringList args = c.args;
    args << QStringLiteral("--json") << Src() << Out();
    const Ran ran = Run(args);
    ASSERT_EQ(ran.status, 0) << ran.err.toStdString();
    const std::vector<QJsonObject> lines = JsonLines(ran.out);
    // One line for each picture and the summary after them. The loop below runs over the pictures
    // only and so never reads the summary.
    ASSERT_EQ(lines.size(), c.sizes.size() + 1);
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
      const QString name = QFileInfo(lines[i][QStringLiteral("output")].toString()).fileName();
      // Checked before at(), which would throw on an unknown name. The name is taken from the line
      // itself, so the test does not depend on the order in which pictures are reported.
      ASSERT_TRUE(c.sizes.count(name)) << name.toStdString();
      const QSize expected = c.sizes.at(name);
      // The file and the report are checked separately: a right size in the JSON does not show
      // that the file was written with it.
      EXPECT_EQ(OutSize(name), expected) << name.toStdString();
      EXPECT_EQ(lines[i][QStringLiteral("width")].toInt(), expected.width()) << name.toStdString();
      EXPECT_EQ(lines[i][QStringLiteral("height")].toInt(), expected.height()) << name.toStdString();
    }
  }
}

TEST_F(FitAndResume, AFailedEntryHasNoSize) {
  QFile garbage(Src() + QStringLiteral("/broken.jpg"));
  ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
  // Begins with the bytes a JPEG file begins with and goes on as plain text, so there is no
  // picture to decode and no size to report.
  garbage.write("\xff\xd8\xff not a picture");
  garbage.close();
  const Ran ran = Run({QStringLiteral("--keep-aspect"), QStringLiteral("--json"), Src(), Out()});
  EXPECT_EQ(ran.status, 1);
  const std::vector<QJsonObject> lines = JsonLines(ran.out);
  ASSERT_EQ(lines.size(), 2U);
  // In Qt's JSON a key that is absent reads as undefined, for which isNull() is false. So this
  // asks for the key to be there with the value null, not merely for no number.
  EXPECT_TRUE(lines[0][QStringLiteral("width")].isNull());
  EXPECT_TRUE(lines[0][QStringLiteral("height")].isNull());
}

TEST_F(FitAndResume, AResumedRunOfShardsRedoesOnlyTheMissingAndBrokenOutputs) {
  // Three pictures named x.jpg (the later ones numbered), and five more.
  for (const char* sub : {"a", "b", "c"}) {
    ASSERT_TRUE(QDir(Src()).mkpath(QString::fromLatin1(sub)));
    Jpeg(QString::fromLatin1(sub) + QStringLiteral("/x.jpg"), 80, 60);
  }
  for (int i = 1; i <= 5; ++i) Jpeg(QStringLiteral("p%1.jpg").arg(i), 90, 70);
  const QString reference = tmp_.path() + QStringLiteral("/reference");
  ASSERT_TRUE(QDir().mkpath(reference));
  // One run over everything gives the result that the sharded and resumed runs must reach. No size
  // is given, so each output has the default 300 × 400, which the loop below expects.
  ASSERT_EQ(Run({QStringLiteral("-r"), Src(), reference}).status, 0);
  const std::map<QString, QByteArray> whole = Files(reference);
  ASSERT_EQ(whole.size(), 8U);
  // All outputs land in one folder, so the pictures named x.jpg in a, b and c become x.jpg, x
  // (2).jpg and x (3).jpg. The shards must agree on these numbers although each handles only a
  // part of the list.
  ASSERT_TRUE(whole.count(QStringLiteral("x (2).jpg")) && whole.count(QStringLiteral("x (3).jpg")));

  const QStringList shards = {QStringLiteral("1/3"), QStringLiteral("2/3"), QStringLiteral("3/3")};
  for (const QString& shard : shards) {
    ASSERT_EQ(Run({QStringLiteral("-r"), QStringLiteral("--shard"), shard, Src(), Out()}).status, 0);
  }
  // What a crash leaves of outputs that were not synced, and one never written.
  const QByteArray x2 = whole.at(QStringLiteral("x (2).jpg"));
  WriteFile(Out() + QStringLiteral("/x (2).jpg"), x2.left(x2.size() / 2));
  WriteFile(Out() + QStringLiteral("/p2.jpg"), {});
  const QByteArray p4 = whole.at(QStringLiteral("p4.jpg"));
  // The file keeps its full length and only its last 300 bytes are zeros, so its size gives
  // nothing away. The other two damaged files, one cut in half and one empty, are shorter than
  // they should be.
  WriteFile(Out() + QStringLiteral("/p4.jpg"), p4.left(p4.size() - 300) + QByteArray(300, '\0'));
  ASSERT_TRUE(QFile::remove(Out() + QStringLiteral("/x (3).jpg")));
  const std::set<QString> redone = {QStringLiteral("x (2).jpg"), QStringLiteral("p2.jpg"), QStringLiteral("p4.jpg"),
                                    QStringLiteral("x (3).jpg")};
  std::map<QString, ino_t> kept;
  for (const auto& [name, bytes] : whole) {
    // Taken before the resumed runs, for the 8 - 4 = 4 outputs that were not touched; the end of
    // the test compares them again.
    if (redone.count(name) == 0) kept[name] = Inode(Out() + u'/' + name);
  }

  std::set<QString> done, skipped;
  std::size_t summarySkipped = 0;
  for (const QString& shard : shards) {
    const Ran ran = Run({QStringLiteral("-r"), QStringLiteral("--shard"), shard, QStringLiteral("--skip-existing"),
                         QStringLiteral("--json"), Src(), Out()});
    ASSERT_EQ(ran.status, 0) << ran.err.toStdString();
    const std::vector<QJsonObject> lines = JsonLines(ran.out);
    ASSERT_FALSE(lines.empty());
    // Stops before the last line, which is the summary. Writing i + 1 < size() avoids size() - 1,
    // which would wrap round to a huge number if there were no lines.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
      const QJsonObject& entry = lines[i];
      EXPECT_TRUE(entry[QStringLiteral("ok")].toBool());
      const QString name = QFileInfo(entry[QStringLiteral("output")].toString()).fileName();
      (entry[QStringLiteral("skipped")].toBool() ? skipped : done).insert(name);
      // Holds for skipped entries too: they report the size of the output that is already there.
      EXPECT_EQ(entry[QStringLiteral("width")].toInt(), 300) << name.toStdString();
      EXPECT_EQ(entry[QStringLiteral("height")].toInt(), 400) << name.toStdString();
    }
    const QJsonObject& summary = lines.back();
    summarySkipped += static_cast<std::size_t>(summary[QStringLiteral("skipped")].toInt());
    // No picture fails in this test, so those done and those skipped must add up to those handled.
    EXPECT_EQ(summary[QStringLiteral("handled")].toInt(),
              summary[QStringLiteral("done")].toInt() + summary[QStringLiteral("skipped")].toInt());
    EXPECT_TRUE(ran.err.contains(QStringLiteral("跳过已有的图片：%1")
                                     .arg(summary[QStringLiteral("skipped")].toInt())
                                     .toUtf8()))
        << ran.err.toStdString();
  }
  EXPECT_EQ(done, redone);
  EXPECT_EQ(skipped.size(), kept.size());
  // The set above holds each name once and would hide a picture skipped by two shards. The sum of
  // the three summaries would then be larger than the 4 expected.
  EXPECT_EQ(summarySkipped, kept.size());
  EXPECT_EQ(Files(Out()), whole);
  // The outputs that were whole were left as they were, not written again.
  for (const auto& [name, inode] : kept) EXPECT_EQ(Inode(Out() + u'/' + name), inode) << name.toStdString();
}

TEST_F(FitAndResume, AnOutputIsSkippedOnlyWhenTheRecordShowsItMadeFromThisPictureWithTheseSettings) {
  Jpeg(QStringLiteral("a.jpg"), 64, 48);
  const QStringList box = {QStringLiteral("-W"), QStringLiteral("30"), QStringLiteral("-H"), QStringLiteral("40")};
  // A file of the name that picresize-batch did not write is left, with --skip-existing too,
  // until --overwrite replaces it.
  {
    // Its 500 × 500 is a size that no run in this test produces, so the size alone tells whether
    // this file is still the one in the folder.
    QImage other(500, 500, QImage::Format_RGB32);
    other.fill(Qt::red);
    ASSERT_TRUE(other.save(Out() + QStringLiteral("/a.jpg"), "JPG"));
  }
  for (const QStringList& flags : {QStringList{}, QStringList{QStringLiteral("--skip-existing")}}) {
    const Ran left = Run(box + flags + QStringList{QStringLiteral("--json"), Src(), Out()});
    EXPECT_EQ(left.status, 1);
    EXPECT_EQ(JsonLines(left.out).at(0)[QStringLiteral("code")].toString(), QStringLiteral("not-ours"));
    EXPECT_EQ(OutSize(QStringLiteral("a.jpg")), QSize(500, 500));
  }
  // From here on the file is the program's own and in its record, which is why the first step
  // below, with the same settings, finds it and skips it.
  ASSERT_EQ(Run(box + QStringList{QStringLiteral("--overwrite"), Src(), Out()}).status, 0);
  EXPECT_EQ(OutSize(QStringLiteral("a.jpg")), QSize(30, 40));

  struct Step {
    QStringList args;
    bool skipped;
    QSize after;
  };
  const QStringList keepAspect = {QStringLiteral("--keep-aspect")};
  // The order matters: each step is judged against the output that the one before it left. The
  // third makes 30 × 22 and the fourth, with the same arguments, skips it. The last changes only
  // the quality, so the size stays 30 × 22 and cannot be what shows that the output is out of
  // date.
  const std::vector<Step> steps = {
      {box, true, {30, 40}},
      // Other settings: made again, even where the file's size could be theirs.
      {{QStringLiteral("-W"), QStringLiteral("20"), QStringLiteral("-H"), QStringLiteral("40")}, false, {20, 40}},
      {box + keepAspect, false, {30, 22}},
      {box + keepAspect, true, {30, 22}},
      {box + keepAspect + QStringList{QStringLiteral("--quality"), QStringLiteral("50")}, false, {30, 22}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.args.join(u' ').toStdString());
    const Ran ran = Run(step.args + QStringList{QStringLiteral("--skip-existing"), QStringLiteral("--json"), Src(), Out()});
    ASSERT_EQ(ran.status, 0) << ran.err.toStdString();
    const std::vector<QJsonObject> lines = JsonLines(ran.out);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0][QStringLiteral("skipped")].toBool(), step.skipped);
    EXPECT_EQ(lines[0][QStringLiteral("output")].toString(), Out() + QStringLiteral("/a.jpg"));
    EXPECT_EQ(lines[0][QStringLiteral("width")].toInt(), step.after.width());
    EXPECT_EQ(lines[0][QStringLiteral("height")].toInt(), step.after.height());
    // In an entry "skipped" is true or false, in the summary it is a number. With a single picture
    // exactly one of skipped and done is 1.
    EXPECT_EQ(lines[1][QStringLiteral("skipped")].toInt(), step.skipped ? 1 : 0);
    EXPECT_EQ(lines[1][QStringLiteral("done")].toInt(), step.skipped ? 0 : 1);
    EXPECT_EQ(OutSize(QStringLiteral("a.jpg")), step.after);
  }
  // A changed picture is made again under its name.
  Jpeg(QStringLiteral("a.jpg"), 48, 64);
  const Ran changed = Run(box + keepAspect + QStringList{QStringLiteral("--skip-existing"), Src(), Out()});
  EXPECT_EQ(changed.status, 0) << changed.err.toStdString();
  // The new source is 48 × 64, which fits the 30 × 40 box exactly. The old one gave 30 × 22, so
  // this size can only come from the changed picture.
  EXPECT_EQ(OutSize(QStringLiteral("a.jpg")), QSize(30, 40));
}

// A picture saved with a warning (--fail-on error) is made again by a resumed run, so that
// the warning is told again and, under the default --fail-on warning, fails the run: skipped,
// it would count as done with nothing said. A clean picture beside it is skipped as usual.
TEST_F(FitAndResume, AResumedRunTellsAgainTheWarningOfAnOutputSavedWithOne) {
  Jpeg(QStringLiteral("clean.jpg"), 64, 48);
  {
    QImage image(320, 240, QImage::Format_RGB32);
    // A busy pattern compresses badly, so most of the file is picture data and the cut at two
    // thirds falls inside it. The headers stay whole, and the picture can still be opened, with
    // its lower part lost.
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x * y) % 256));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "JPG", 90));
    QFile cut(Src() + QStringLiteral("/cut.jpg"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(bytes.left(bytes.size() * 2 / 3));
  }
  const QStringList failOnError = {QStringLiteral("--fail-on"), QStringLiteral("error")};
  const QStringList resume = {QStringLiteral("--skip-existing"), QStringLiteral("--json"), Src(), Out()};
  // Writes both outputs and ends with 0 although one has a warning. The two resumed runs below
  // need this state: a whole output for each picture, one of them saved with a warning.
  const Ran first = Run(failOnError + QStringList{Src(), Out()});
  ASSERT_EQ(first.status, 0) << first.err.toStdString();
  struct Case {
    QStringList args;
    int status;
    bool cutOk;
  };
  // Both runs make cut.jpg again and report the code "truncated". Under --fail-on error it still
  // counts as ok and the status is 0; under the default it fails and the status is 1.
  for (const Case& c : {Case{failOnError + resume, 0, true}, Case{resume, 1, false}}) {
    SCOPED_TRACE(c.args.join(u' ').toStdString());
    const Ran ran = Run(c.args);
    EXPECT_EQ(ran.status, c.status) << ran.err.toStdString();
    const std::vector<QJsonObject> lines = JsonLines(ran.out);
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_TRUE(lines[0][QStringLiteral("skipped")].toBool());  // clean.jpg
    EXPECT_FALSE(lines[1][QStringLiteral("skipped")].toBool());  // cut.jpg
    EXPECT_EQ(lines[1][QStringLiteral("ok")].toBool(), c.cutOk);
    EXPECT_EQ(lines[1][QStringLiteral("code")].toString(), QStringLiteral("truncated"));
  }
}

TEST_F(FitAndResume, ARunStoppedPartWayContinuesWhereItWas) {
  // More lines of report than a pipe of one page holds (each line takes 100 bytes at least).
  const int pictures = testing::HeldOutput().EntriesBeyond(100, 20);
  // Numbers are padded with zeros to three digits, as in p007.jpg, so that sorting by name is also
  // sorting by number.
  for (int i = 0; i < pictures; ++i) Jpeg(QStringLiteral("p%1.jpg").arg(i, 3, 10, QChar(u'0')), 400, 300);
  const QString reference = tmp_.path() + QStringLiteral("/reference");
  ASSERT_TRUE(QDir().mkpath(reference));
  ASSERT_EQ(Run({QStringLiteral("--type"), QStringLiteral("png"), Src(), reference}).status, 0);

  // Stopped once its first picture is reported, its report held in a pipe that it overfills
  // so that the stop surely comes part-way; whatever was written by then is whole.
  testing::HeldOutput report;
  QProcess first;
  first.setProgram(QStringLiteral(PICRESIZE_BATCH_PROGRAM));
  // One job means one picture at a time, so once the pipe is full and the report can go no
  // further, few outputs can be ahead of it.
  first.setArguments({QStringLiteral("-j"), QStringLiteral("1"), QStringLiteral("--type"), QStringLiteral("png"),
                      QStringLiteral("--json"), Src(), Out()});
  // Runs in the child process before the program starts, and there makes the held pipe its
  // standard output. It captures `report` by reference, so `report` is declared before the process
  // and outlives it.
  first.setChildProcessModifier([&report] { report.ToStandardOutput(); });
  first.start();
  ASSERT_TRUE(first.waitForStarted());
  report.Started();
  ASSERT_TRUE(report.WaitForReport());
  ASSERT_EQ(::kill(static_cast<pid_t>(first.processId()), SIGTERM), 0);
  // The pipe must be emptied before the wait below. A program that is still blocked on writing to
  // the full pipe could not finish, and the wait would run to its end.
  const QByteArray out = report.ReadToEnd();
  ASSERT_TRUE(first.waitForFinished(60000));
  EXPECT_EQ(first.exitCode(), 130);
  std::size_t doneFirst = 0;
  for (const QJsonObject& line : JsonLines(out)) {
    // The summary line is no picture and is left out of the count; so are entries that are not ok,
    // such as pictures the stop kept from being made.
    if (!line.contains(QStringLiteral("summary")) && line[QStringLiteral("ok")].toBool()) ++doneFirst;
  }
  EXPECT_GT(doneFirst, 0U);
  EXPECT_LT(doneFirst, static_cast<std::size_t>(pictures));
  // Each file in the folder was reported as done and each one reported is there, so the stop left
  // no half-made output under a visible name. This listing leaves out hidden files.
  EXPECT_EQ(static_cast<std::size_t>(QDir(Out()).entryList(QDir::Files).size()), doneFirst);

  // The type must be the same as in the stopped run, or the outputs would count as made with other
  // settings. The number of jobs is not such a setting: -j 1 is left out here and the finished
  // pictures are still skipped.
  const Ran resumed = Run({QStringLiteral("--type"), QStringLiteral("png"), QStringLiteral("--skip-existing"),
                           QStringLiteral("--json"), Src(), Out()});
  ASSERT_EQ(resumed.status, 0) << resumed.err.toStdString();
  const QJsonObject summary = JsonLines(resumed.out).back();
  EXPECT_EQ(static_cast<std::size_t>(summary[QStringLiteral("skipped")].toInt()), doneFirst);
  EXPECT_EQ(static_cast<std::size_t>(summary[QStringLiteral("done")].toInt()), pictures - doneFirst);
  // The stopped and resumed runs together leave the same names and bytes as the single run into
  // the reference folder, so nothing shows where the stop came.
  EXPECT_EQ(Files(Out()), Files(reference));
}

}  // namespace
}  // namespace picresize
