// picresize-batch --keep-metadata: a camera's JPEG (EXIF turned 90°, a GPS position, a
// thumbnail, XMP and IPTC) resized with its metadata made to fit the output, with or
// without the location, its modification time kept; without the option nothing is kept.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tests/cli/program_run.h"
#include "imaging/decode/orientation.h"
#include "imaging/metadata/jpeg_metadata.h"
#include "tests/imaging/exif_builder.h"

namespace picresize::testing {
namespace {

// Builds a JPEG in memory by splicing hand-made metadata segments into a picture that Qt has
// encoded, then runs the program on it and reads the written file back. The fixture writes that
// JPEG into a fresh source folder for each test and sets its modification time. The tests give
// each run a save folder of its own beside the source, and judge it by exit status, pixel size,
// file time and what ScanJpegMetadata finds. Scanned EXIF has to pass through Orientation() before
// its turn can be checked.
QByteArray Segment(std::uint8_t marker, const QByteArray& payload) {
  QByteArray s;
  s.append(char(0xFF)).append(char(marker));
  // The stored length counts its own two bytes but not the marker, high byte first. The 34-byte
  // IPTC payload below gives 36, written 00 24. Two bytes hold at most 65535, so a payload may
  // have at most 65533.
  const int length = static_cast<int>(payload.size()) + 2;
  s.append(char(length >> 8)).append(char(length & 0xFF));
  return s + payload;
}

// A 40 × 20 JPEG whose EXIF says to turn it 90° (so it shows 20 × 40), with the rest.
QByteArray CameraJpeg() {
  QImage image(40, 20, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  QByteArray plain;
  QBuffer buffer(&plain);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, "JPEG"));
  std::vector<std::uint8_t> tiff = ExifBuilder(true).Build();
  // The counts given with these literals are needed: built from the bare pointer, a QByteArray
  // would stop at the first NUL and lose the rest of the header.
  const QByteArray exif = QByteArray("Exif\0\0", 6) + QByteArray(reinterpret_cast<const char*>(tiff.data()),
                                                                 static_cast<qsizetype>(tiff.size()));
  // The 29 takes in the NUL that ends the XMP header. Orientation 6 and width 40 describe the
  // source, and a run that keeps metadata has to turn them into 1 and 30.
  const QByteArray xmp = QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) +
                         R"(<x:xmpmeta xmlns:x="adobe:ns:meta/" xmlns:tiff="http://ns.adobe.com/tiff/1.0/")"
                         R"( xmlns:exif="http://ns.adobe.com/exif/1.0/" tiff:Orientation="6")"
                         R"( exif:GPSLatitude="52,31.2N" exif:PixelXDimension="40"/>)";
  const QByteArray iptc = QByteArray("Photoshop 3.0\0", 14) + QByteArray("8BIM\x04\x04\0\0\0\0\0\x07", 12) +
                          QByteArray("\x1C\x02\x78\0\x02Hi\0", 8);
  // The first two bytes are the start-of-image marker, which must stay in front. The new segments
  // go right behind it, and the rest of the encoded picture follows unchanged.
  return plain.left(2) + Segment(0xE1, exif) + Segment(0xE1, xmp) + Segment(0xED, iptc) + plain.mid(2);
}

// A file that cannot be opened is recorded as a failure and then scanned as empty bytes. So a
// missing output still fails the test that expects no metadata, although the scan itself finds
// none.
imaging::SourceMetadata ReadBack(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  const QByteArray bytes = file.readAll();
  return imaging::ScanJpegMetadata(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
}

// Puts the six-byte "Exif" header back in front of the scanned TIFF block, because ExifOrientation
// is given the segment payload in the form CameraJpeg() writes it.
int Orientation(const std::vector<std::uint8_t>& tiff) {
  std::vector<std::uint8_t> app1(6 + tiff.size());
  std::memcpy(app1.data(), "Exif\0\0", 6);
  std::copy(tiff.begin(), tiff.end(), app1.begin() + 6);
  return imaging::ExifOrientation(app1.data(), app1.size());
}

// The source folder holds one picture, and save folders are its siblings, so no run finds an
// earlier output among its input. The temporary folder goes away with the fixture.
class KeepMetadata : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    src = tmp.path() + QStringLiteral("/src");
    QDir().mkpath(src);
    QFile file(src + QStringLiteral("/camera.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(CameraJpeg());
    // Closing comes before the time is set: data still buffered would otherwise be written later
    // and move the modification time to now.
    file.close();
    // A capture time well in the past.
    const timespec times[2] = {{1500000000, 0}, {1500000000, 123456789}};
    // The first entry is the access time, the second the modification time. Only the second has a
    // fraction, which the test looks for on the output.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file.fileName()).constData(), times, 0), 0);
  }
  // Creates the folder as well as naming it, since the program refuses a save folder that does not
  // exist.
  QString Out(const QString& name) {
    const QString dir = tmp.path() + u'/' + name;
    QDir().mkpath(dir);
    return dir;
  }
  QTemporaryDir tmp;
  QString src;
};

// The bare option must act as "all" does. The rows differ in the location alone: turn, width, IPTC
// and file time are expected alike in all three.
TEST_F(KeepMetadata, KeepsItMadeToFitWithOrWithoutTheLocation) {
  struct Row {
    QString option;
    bool location;
  };
  for (const Row& row : {Row{QStringLiteral("--keep-metadata"), true},
                         Row{QStringLiteral("--keep-metadata=all"), true},
                         Row{QStringLiteral("--keep-metadata=no-location"), false}}) {
    SCOPED_TRACE(row.option.toStdString());
    // Makes a folder name from the option: "--keep-metadata=no-location" becomes
    // "keep-metadata-no-location", so the three runs write to three folders.
    const QString out = Out(row.option.mid(2).replace(u'=', u'-'));
    const Ran ran = RunBatchProgram({row.option, QStringLiteral("-W"), QStringLiteral("30"), QStringLiteral("-H"),
                         QStringLiteral("50"), src, out});
    ASSERT_EQ(ran.status, 0) << ran.err.toStdString();
    const QString written = out + QStringLiteral("/camera.jpg");
    // QImage does not apply the EXIF turn when it loads a file this way, so this is the stored
    // size. The pixels are already upright, and an orientation left at 6 would turn them a second
    // time; hence the 1 expected below.
    EXPECT_EQ(QImage(written).size(), QSize(30, 50));
    const imaging::SourceMetadata kept = ReadBack(written);
    // An EXIF block lost as a whole would also lack the latitude, and so would satisfy the
    // no-location search further down.
    ASSERT_FALSE(kept.exif.empty());
    EXPECT_EQ(Orientation(kept.exif), 1);
    EXPECT_NE(kept.xmp.find(R"(tiff:Orientation="1")"), std::string::npos) << kept.xmp;
    EXPECT_NE(kept.xmp.find(R"(exif:PixelXDimension="30")"), std::string::npos) << kept.xmp;
    // Comparing two booleans checks both directions: the position must be there when the row keeps
    // it and gone when it does not.
    EXPECT_EQ(kept.xmp.find("GPSLatitude") != std::string::npos, row.location) << kept.xmp;
    // The builder's latitude is 24 bytes of 'G'.
    const std::string exifText(kept.exif.begin(), kept.exif.end());
    // Searches the raw bytes of the whole block, so a latitude that is no longer referred to but
    // still lies in the data is found too.
    EXPECT_EQ(exifText.find(std::string(24, 'G')) != std::string::npos, row.location);
    EXPECT_FALSE(kept.photoshop.empty());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(written).constData(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1500000000);
    // The nanoseconds show a time that was cut to whole seconds or microseconds on the way.
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
  }
}

TEST_F(KeepMetadata, NothingIsKeptWithoutTheOptionAndOtherTypesAreRefused) {
  const QString out = Out(QStringLiteral("plain"));
  const Ran ran = RunBatchProgram({src, out});
  ASSERT_EQ(ran.status, 0) << ran.err.toStdString();
  EXPECT_TRUE(ReadBack(out + QStringLiteral("/camera.jpg")).empty());

  // A GIF or a BMP has no place for it.
  for (const QString& type : {QStringLiteral(".gif"), QStringLiteral(".bmp")}) {
    // The folder exists before the run, so status 2 cannot come from a missing save folder. That
    // it stays empty shows that the refusal comes before anything is written.
    const QString none = Out(QStringLiteral("none") + type);
    const Ran refused = RunBatchProgram({QStringLiteral("--keep-metadata"), QStringLiteral("--type"), type, src, none});
    EXPECT_EQ(refused.status, 2) << type.toStdString();
    EXPECT_TRUE(QDir(none).isEmpty());
  }
  // An unknown value after the equals sign is refused too, here with an output type that could
  // hold metadata.
  EXPECT_EQ(RunBatchProgram({QStringLiteral("--keep-metadata=gps"), src, Out(QStringLiteral("bad"))}).status, 2);
}

}  // namespace
}  // namespace picresize::testing
