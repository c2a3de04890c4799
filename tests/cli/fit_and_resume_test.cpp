// picresize-batch end to end with the options that change which pictures are written and
// at what size: --keep-aspect and --shrink-only (the files and the JSON sizes).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <map>
#include <vector>

namespace picresize {
namespace {

struct Ran {
  int status = -1;
  QByteArray out;
  QByteArray err;
};

class FitAndResume : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    ASSERT_TRUE(QDir(tmp_.path()).mkpath(QStringLiteral("src")));
    ASSERT_TRUE(QDir(tmp_.path()).mkpath(QStringLiteral("out")));
  }

  QString Src() const { return tmp_.path() + QStringLiteral("/src"); }
  QString Out() const { return tmp_.path() + QStringLiteral("/out"); }

  void Jpeg(const QString& name, int width, int height) const {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    ASSERT_TRUE(image.save(Src() + u'/' + name, "JPG", 90));
  }

  static Ran Run(const QStringList& args) {
    QProcess process;
    process.setProgram(QStringLiteral(PICRESIZE_BATCH_PROGRAM));
    process.setArguments(args);
    process.start();
    EXPECT_TRUE(process.waitForFinished(120000));
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
  }

  static std::vector<QJsonObject> JsonLines(const QByteArray& out) {
    std::vector<QJsonObject> lines;
    for (const QByteArray& line : out.split('\n')) {
      if (!line.isEmpty()) lines.push_back(QJsonDocument::fromJson(line).object());
    }
    return lines;
  }

  QSize OutSize(const QString& name) const { return QImage(Out() + u'/' + name).size(); }

  QTemporaryDir tmp_;
};

TEST_F(FitAndResume, EachFitOptionGivesItsSizesInTheFilesAndTheJson) {
  Jpeg(QStringLiteral("a_wide.jpg"), 64, 48);
  Jpeg(QStringLiteral("b_tall.jpg"), 48, 64);
  Jpeg(QStringLiteral("c_small.jpg"), 20, 10);
  Jpeg(QStringLiteral("d_line.jpg"), 1000, 1);
  struct Case {
    QStringList flags;
    std::map<QString, QSize> sizes;
  };
  const std::vector<Case> cases = {
      {{},
       {{"a_wide.jpg", {30, 40}}, {"b_tall.jpg", {30, 40}}, {"c_small.jpg", {30, 40}}, {"d_line.jpg", {30, 40}}}},
      // 64 × 48 into 30 wide: 22.5 high, rounded to the even 22.
      {{QStringLiteral("--keep-aspect")},
       {{"a_wide.jpg", {30, 22}}, {"b_tall.jpg", {30, 40}}, {"c_small.jpg", {30, 15}}, {"d_line.jpg", {30, 1}}}},
      {{QStringLiteral("--keep-aspect"), QStringLiteral("--shrink-only")},
       {{"a_wide.jpg", {30, 22}}, {"b_tall.jpg", {30, 40}}, {"c_small.jpg", {20, 10}}, {"d_line.jpg", {30, 1}}}},
      {{QStringLiteral("--shrink-only")},
       {{"a_wide.jpg", {30, 40}}, {"b_tall.jpg", {30, 40}}, {"c_small.jpg", {20, 10}}, {"d_line.jpg", {30, 1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags.join(u' ').toStdString());
    QStringList args = {QStringLiteral("-W"), QStringLiteral("30"), QStringLiteral("-H"), QStringLiteral("40"),
                        QStringLiteral("--json")};
    args << c.flags << Src() << Out();
    const Ran ran = Run(args);
    ASSERT_EQ(ran.status, 0) << ran.err.toStdString();
    const std::vector<QJsonObject> lines = JsonLines(ran.out);
    ASSERT_EQ(lines.size(), c.sizes.size() + 1);
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
      const QString name = QFileInfo(lines[i][QStringLiteral("output")].toString()).fileName();
      ASSERT_TRUE(c.sizes.count(name)) << name.toStdString();
      const QSize expected = c.sizes.at(name);
      EXPECT_EQ(OutSize(name), expected) << name.toStdString();
      EXPECT_EQ(lines[i][QStringLiteral("width")].toInt(), expected.width()) << name.toStdString();
      EXPECT_EQ(lines[i][QStringLiteral("height")].toInt(), expected.height()) << name.toStdString();
    }
  }
}

TEST_F(FitAndResume, AFailedEntryHasNoSize) {
  QFile garbage(Src() + QStringLiteral("/broken.jpg"));
  ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
  garbage.write("\xff\xd8\xff not a picture");
  garbage.close();
  const Ran ran = Run({QStringLiteral("--keep-aspect"), QStringLiteral("--json"), Src(), Out()});
  EXPECT_EQ(ran.status, 1);
  const std::vector<QJsonObject> lines = JsonLines(ran.out);
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_TRUE(lines[0][QStringLiteral("width")].isNull());
  EXPECT_TRUE(lines[0][QStringLiteral("height")].isNull());
}

}  // namespace
}  // namespace picresize
