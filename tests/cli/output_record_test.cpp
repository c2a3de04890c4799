// picresize-batch end to end with its record in SAVE_FOLDER: a resumed run gives a picture
// that joined the list its own output and leaves every other picture's where it was, and no
// run replaces a file that picresize-batch did not write (--overwrite aside; --dry-run
// writes nothing at all).
#include <gtest/gtest.h>

#include <QColor>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonObject>
#include <map>
#include <vector>

#include "tests/cli/program_run.h"

namespace picresize {
namespace {

using testing::FilesBesideRecord;
using testing::JsonLines;
using testing::ProgramFolders;
using testing::Ran;
using testing::RunBatchProgram;

class OutputRecordProgram : public ProgramFolders {
 protected:
  void Jpeg(const QString& path, QColor colour, int width = 64, int height = 48) const {
    ASSERT_TRUE(QFileInfo(path).dir().mkpath(QStringLiteral(".")));
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, "JPG", 95));
  }

  // The colour in the middle of the output `name`: which picture made it.
  QColor OutColour(const QString& name) const {
    const QImage image(Out() + u'/' + name);
    EXPECT_FALSE(image.isNull()) << name.toStdString();
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
  }

  static bool Near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 && std::abs(a.blue() - b.blue()) < 12;
  }

  // Every file of `folder` beside the record, with a digest of its bytes.
  static std::map<QString, QByteArray> Digests(const QString& folder) {
    std::map<QString, QByteArray> digests;
    for (const QString& name : FilesBesideRecord(folder)) {
      QFile file(folder + u'/' + name);
      EXPECT_TRUE(file.open(QIODevice::ReadOnly));
      digests[name] = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }
    return digests;
  }
};

TEST_F(OutputRecordProgram, APictureThatJoinsTheListGetsItsOwnOutputAndTheOthersKeepTheirs) {
  const QColor red(220, 30, 30), green(30, 200, 40), blue(30, 40, 220);
  Jpeg(Src() + QStringLiteral("/2023/IMG_0001.JPG"), red);
  Jpeg(Src() + QStringLiteral("/2024/IMG_0001.JPG"), blue);
  ASSERT_EQ(RunBatchProgram({QStringLiteral("-r"), Src(), Out()}).status, 0);
  ASSERT_TRUE(Near(OutColour(QStringLiteral("IMG_0001 (2).JPG")), blue));

  // 2023b sorts between the two: by the list alone it would take 2024's "(2)".
  Jpeg(Src() + QStringLiteral("/2023b/IMG_0001.JPG"), green);
  const Ran resumed = RunBatchProgram({QStringLiteral("-r"), QStringLiteral("--skip-existing"), QStringLiteral("--json"), Src(), Out()});
  ASSERT_EQ(resumed.status, 0) << resumed.err.toStdString();
  const std::vector<QJsonObject> lines = JsonLines(resumed.out);
  ASSERT_EQ(lines.size(), 4U);
  const struct {
    const char* source;
    const char* output;
    bool skipped;
  } expected[] = {{"/2023/IMG_0001.JPG", "IMG_0001.JPG", true},
                  {"/2023b/IMG_0001.JPG", "IMG_0001 (3).JPG", false},
                  {"/2024/IMG_0001.JPG", "IMG_0001 (2).JPG", true}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].source);
    EXPECT_EQ(lines[i][QStringLiteral("source")].toString(), Src() + QString::fromUtf8(expected[i].source));
    EXPECT_EQ(lines[i][QStringLiteral("output")].toString(), Out() + u'/' + QString::fromUtf8(expected[i].output));
    EXPECT_EQ(lines[i][QStringLiteral("skipped")].toBool(), expected[i].skipped);
    EXPECT_TRUE(lines[i][QStringLiteral("ok")].toBool());
  }
  EXPECT_EQ(FilesBesideRecord(Out()),
            (QStringList{QStringLiteral("IMG_0001 (2).JPG"), QStringLiteral("IMG_0001 (3).JPG"), QStringLiteral("IMG_0001.JPG")}));
  EXPECT_TRUE(Near(OutColour(QStringLiteral("IMG_0001.JPG")), red));
  EXPECT_TRUE(Near(OutColour(QStringLiteral("IMG_0001 (2).JPG")), blue));
  EXPECT_TRUE(Near(OutColour(QStringLiteral("IMG_0001 (3).JPG")), green));

  // Run again without --skip-existing, and as PNG: each picture keeps its name per type.
  ASSERT_EQ(RunBatchProgram({QStringLiteral("-r"), Src(), Out()}).status, 0);
  EXPECT_TRUE(Near(OutColour(QStringLiteral("IMG_0001 (3).JPG")), green));
  ASSERT_EQ(RunBatchProgram({QStringLiteral("-r"), QStringLiteral("--type"), QStringLiteral("png"), Src(), Out()}).status, 0);
  EXPECT_TRUE(Near(OutColour(QStringLiteral("IMG_0001.png")), red));
  EXPECT_TRUE(Near(OutColour(QStringLiteral("IMG_0001 (2).png")), green));
  EXPECT_TRUE(Near(OutColour(QStringLiteral("IMG_0001 (3).png")), blue));
}

TEST_F(OutputRecordProgram, FoldersSwappedReplaceNoOriginalAndOverwriteIsAsked) {
  const QStringList names = {QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.JPG")};
  constexpr std::size_t kCount = 3;
  for (const QString& name : names) Jpeg(Src() + u'/' + name, QColor(200, 120, 40), 640, 480);
  ASSERT_EQ(RunBatchProgram({Src(), Out()}).status, 0);
  const std::map<QString, QByteArray> originals = Digests(Src());

  // A dry run says what it would leave and writes nothing: no output, no record.
  const Ran dry = RunBatchProgram({QStringLiteral("--dry-run"), QStringLiteral("--json"), Out(), Src()});
  EXPECT_EQ(dry.status, 1);
  const std::vector<QJsonObject> planned = JsonLines(dry.out);
  ASSERT_EQ(planned.size(), kCount + 1);
  for (std::size_t i = 0; i < kCount; ++i) {
    EXPECT_EQ(planned[i][QStringLiteral("action")].toString(), QStringLiteral("refuse"));
    EXPECT_EQ(planned[i][QStringLiteral("code")].toString(), QStringLiteral("not-ours"));
  }
  EXPECT_EQ(planned.back()[QStringLiteral("refuse")].toInt(), 3);
  EXPECT_FALSE(QFileInfo::exists(Src() + QStringLiteral("/.picresize-record")));

  // The outputs' folder as the source: its record is no picture of the list.
  const Ran swapped = RunBatchProgram({QStringLiteral("--json"), Out(), Src()});
  EXPECT_EQ(swapped.status, 1);
  const std::vector<QJsonObject> lines = JsonLines(swapped.out);
  ASSERT_EQ(lines.size(), kCount + 1);
  for (std::size_t i = 0; i < kCount; ++i) {
    EXPECT_FALSE(lines[i][QStringLiteral("ok")].toBool());
    EXPECT_EQ(lines[i][QStringLiteral("code")].toString(), QStringLiteral("not-ours"));
    EXPECT_TRUE(lines[i][QStringLiteral("output")].isNull());
  }
  EXPECT_EQ(lines.back()[QStringLiteral("listed")].toInt(), 3);
  EXPECT_EQ(lines.back()[QStringLiteral("failed")].toInt(), 3);
  EXPECT_TRUE(swapped.err.contains("不是本程序写的")) << swapped.err.toStdString();
  EXPECT_EQ(Digests(Src()), originals);

  // Asked for, they are replaced; from then on they are picresize-batch's own.
  const Ran dryOverwrite = RunBatchProgram({QStringLiteral("--dry-run"), QStringLiteral("--overwrite"), Out(), Src()});
  EXPECT_EQ(dryOverwrite.status, 0);
  EXPECT_EQ(dryOverwrite.out.count("替换："), 3) << dryOverwrite.out.toStdString();
  EXPECT_EQ(Digests(Src()), originals);
  ASSERT_EQ(RunBatchProgram({QStringLiteral("--overwrite"), Out(), Src()}).status, 0);
  EXPECT_EQ(QImage(Src() + QStringLiteral("/a.jpg")).size(), QSize(300, 400));
  EXPECT_EQ(RunBatchProgram({Out(), Src()}).status, 0);
}

}  // namespace
}  // namespace picresize
