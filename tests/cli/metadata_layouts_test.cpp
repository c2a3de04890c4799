// picresize-batch --keep-metadata on layouts made in code, judged by the bytes written and,
// where it is installed, by exiftool: a drone's picture (a position in XMP under the drone's
// own namespace and the default one, place names in XMP and IPTC, Photoshop's resources
// holding EXIF and XMP, GPS IFDs twice in IFD0 and inside the maker note) keeps no position
// and no place name with =no-location; a Nikon picture whose maker note reaches past its
// declared length gets no exiftool warning its source did not have.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/program_run.h"
#include "tests/imaging/tiff_writer.h"

namespace picresize::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint16_t kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kUndefined = 7;

QByteArray Q(const Bytes& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size())); }
QByteArray Segment(std::uint8_t marker, const QByteArray& payload) {
  const int length = static_cast<int>(payload.size()) + 2;
  return QByteArray(1, char(0xFF)) + char(marker) + char(length >> 8) + char(length & 0xFF) + payload;
}
QByteArray Jpeg(const QList<QByteArray>& segments) {
  QImage image(48, 32, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray plain;
  QBuffer buffer(&plain);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG");
  QByteArray out = plain.left(2);
  for (const QByteArray& s : segments) out += s;
  return out + plain.mid(2);
}
QByteArray Be(std::uint32_t v, int n) {
  QByteArray b;
  for (int i = n - 1; i >= 0; --i) b += char(v >> (8 * i));
  return b;
}
QByteArray Resource(std::uint16_t id, const QByteArray& data) {
  QByteArray b = QByteArray("8BIM") + Be(id, 2) + QByteArray(2, 0) + Be(static_cast<std::uint32_t>(data.size()), 4) + data;
  return data.size() % 2 ? b + char(0) : b;
}
QByteArray Dataset(int record, int dataset, const QByteArray& value) {
  return QByteArray(1, char(0x1C)) + char(record) + char(dataset) + Be(static_cast<std::uint32_t>(value.size()), 2) + value;
}

// EXIF turned 90° with GPS IFDs in three places; the latitudes are runs of 'G'.
Bytes DroneExif() {
  TiffWriter w(true, 800);
  w.Ifd(8, {{0x010F, kAscii, 4, 'D' | 'J' << 8 | 'I' << 16}, {0x0112, kShort, 1, 6}, {0x8769, kLong, 1, 100},
            {0x8825, kLong, 1, 600}, {0x8825, kLong, 1, 700}});
  w.Ifd(100, {{0xA002, kShort, 1, 4000}, {0xA003, kShort, 1, 3000}, {0x927C, kUndefined, 64, 300}, {0x8825, kLong, 1, 320}});
  w.Fill(300, 64, 0xA5);
  w.Ifd(320, {{0x0006, kRational, 1, 350}});
  w.Fill(350, 8, 'G');
  w.Ifd(600, {{0x0001, kAscii, 2, 'N'}, {0x0002, kRational, 3, 640}});
  w.Fill(640, 24, 'G');
  w.Ifd(700, {{0x0004, kRational, 3, 740}});
  w.Fill(740, 24, 'G');
  return w.b;
}

const char* const kDroneXmp =
    R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">)"
    R"(<rdf:Description rdf:about="" xmlns:drone-dji="http://www.dji.com/drone-dji/1.0/")"
    R"( xmlns:photoshop="http://ns.adobe.com/photoshop/1.0/" xmlns:tiff="http://ns.adobe.com/tiff/1.0/")"
    R"( xmlns:Iptc4xmpExt="http://iptc.org/std/Iptc4xmpExt/2008-02-29/")"
    R"( drone-dji:GpsLatitude="+22.5412345" drone-dji:GpsLongitude="+113.9512345" drone-dji:AbsoluteAltitude="+88.12")"
    R"( drone-dji:GimbalYawDegree="-90.00" photoshop:City="Shenzhen-City" tiff:Orientation="6">)"
    R"(<Iptc4xmpExt:LocationShown><rdf:Bag><rdf:li rdf:parseType="Resource"><Iptc4xmpExt:CountryName>Shown-Country)"
    R"(</Iptc4xmpExt:CountryName></rdf:li></rdf:Bag></Iptc4xmpExt:LocationShown>)"
    R"(<GPSLongitude xmlns="http://ns.adobe.com/exif/1.0/">113,57.07407E</GPSLongitude>)"
    R"(</rdf:Description></rdf:RDF></x:xmpmeta>)";

QByteArray DroneJpeg() {
  const QByteArray iptc = Dataset(2, 90, "Mainz-City") + Dataset(2, 92, "Studio-Sub") + Dataset(2, 95, "Pfalz-State") +
                          Dataset(2, 100, "DEU") + Dataset(2, 101, "Deutschland-Country") + Dataset(2, 120, "A caption");
  const QByteArray photoshop = Resource(0x0404, iptc) + Resource(0x0422, Q(DroneExif())) +
                               Resource(0x0424, R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description xmlns:photoshop="http://ns.adobe.com/photoshop/1.0/" photoshop:Country="Xmp-Country"/></rdf:RDF></x:xmpmeta>)");
  return Jpeg({Segment(0xE1, QByteArray("Exif\0\0", 6) + Q(DroneExif())),
               Segment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) + kDroneXmp),
               Segment(0xED, QByteArray("Photoshop 3.0\0", 14) + photoshop)});
}

// A Coolpix's EXIF: Nikon's maker note with its own TIFF header, whose IFD, preview IFD and
// preview, scan IFD and bit depth lie past the 40 bytes it declares, before the thumbnail.
QByteArray NikonJpeg() {
  TiffWriter w(true, 1900);
  w.Ifd(8, {{0x010F, kAscii, 18, 60}, {0x8769, kLong, 1, 80}}, 1500);
  w.Bytes(60, std::string("NIKON CORPORATION\0", 18));
  w.Ifd(80, {{0xA002, kShort, 1, 4000}, {0xA003, kShort, 1, 3000}, {0x927C, kUndefined, 40, 200}});
  w.Bytes(200, std::string("Nikon\0\x02\x10\0\0MM\0*\0\0\0\x08", 18));
  TiffWriter note(false, 1900 - 210);
  note.Ifd(8, {{0x0001, kUndefined, 4, 0x30323130}, {0x0011, kLong, 1, 700 - 210}, {0x0E10, 13, 1, 800 - 210},
               {0x0E22, kShort, 4, 900 - 210}});
  note.Ifd(700 - 210, {{0x0103, kShort, 1, 6}, {0x0201, kLong, 1, 1000 - 210}, {0x0202, kLong, 1, 200}});
  note.Ifd(800 - 210, {{0x0040, kLong, 1, 7}});
  note.Put16(900 - 210, 12);
  note.Fill(1000 - 210, 200, 'P');
  note.b[1000 - 210] = 0xFF;
  note.b[1000 - 210 + 1] = 0xD8;
  std::copy(note.b.begin() + 8, note.b.begin() + (1200 - 210), w.b.begin() + 218);
  w.Ifd(1500, {{0x0103, kShort, 1, 6}, {0x0201, kLong, 1, 1600}, {0x0202, kLong, 1, 300}});
  w.Fill(1600, 300, 'T');
  w.b[1600] = 0xFF;
  w.b[1601] = 0xD8;
  return Jpeg({Segment(0xE1, QByteArray("Exif\0\0", 6) + Q(w.b))});
}

QString Exiftool() { return QStandardPaths::findExecutable(QStringLiteral("exiftool")); }
QStringList ExiftoolLines(const QStringList& args) {
  QProcess p;
  p.start(Exiftool(), args);
  EXPECT_TRUE(p.waitForFinished(60000));
  return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

class MetadataLayouts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    QDir().mkpath(src());
    QDir().mkpath(out());
  }
  QString src() const { return tmp.path() + QStringLiteral("/src"); }
  QString out() const { return tmp.path() + QStringLiteral("/out"); }
  void Write(const QString& name, const QByteArray& bytes) {
    QFile f(src() + u'/' + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QByteArray Read(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
  }
  Ran Resize(const QString& keep) {
    return RunBatchProgram({keep, QStringLiteral("--json"), QStringLiteral("-W"), QStringLiteral("20"),
                            QStringLiteral("-H"), QStringLiteral("30"), src(), out()});
  }
  QTemporaryDir tmp;
};

TEST_F(MetadataLayouts, NoLocationLeavesNoPositionOrPlaceInAnySegment) {
  Write(QStringLiteral("drone.jpg"), DroneJpeg());
  const Ran ran = Resize(QStringLiteral("--keep-metadata=no-location"));
  ASSERT_EQ(ran.status, 0) << ran.err.toStdString();
  EXPECT_TRUE(ran.out.contains("\"code\":null")) << ran.out.toStdString();  // everything could be checked
  const QByteArray written = Read(out() + QStringLiteral("/drone.jpg"));
  for (const char* planted : {"22.54", "113.95", "88.12", "113,57", "Shenzhen", "Shown-Country", "Mainz", "Studio-Sub",
                              "Pfalz", "DEU", "Deutschland", "Xmp-Country", "GGGG"}) {
    EXPECT_FALSE(written.contains(planted)) << planted;
  }
  for (const char* kept : {"A caption", "GimbalYawDegree", "DJI"}) EXPECT_TRUE(written.contains(kept)) << kept;
}

// What cannot be checked is left out, and the entry says so: an XMP packet that is no XML,
// Photoshop's resources that are not whole blocks. The rest is kept and the entry is done.
TEST_F(MetadataLayouts, ABlockThatCannotBeCheckedIsLeftOutWithAWarning) {
  Write(QStringLiteral("odd.jpg"),
        Jpeg({Segment(0xE1, QByteArray("Exif\0\0", 6) + Q(DroneExif())),
              Segment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) + "<x:xmpmeta><City>Mainz-City</x:xmpmeta>"),
              Segment(0xED, QByteArray("Photoshop 3.0\0", 14) + "8BIM\x04\x04\0\0\0\0\x10\0Mainz-City")}));
  const Ran ran = RunBatchProgram({QStringLiteral("--keep-metadata=no-location"), QStringLiteral("--json"),
                                   QStringLiteral("-W"), QStringLiteral("20"), QStringLiteral("-H"), QStringLiteral("30"),
                                   src(), out()},
                                  {});
  ASSERT_EQ(ran.status, 0) << ran.err.toStdString();
  EXPECT_TRUE(ran.out.contains("\"code\":\"metadata-not-kept\"")) << ran.out.toStdString();
  // Named in the reason, in the locale's language.
  const QString reason = QString::fromUtf8(ran.out).section(QStringLiteral("\"reason\":\""), 1).section(u'"', 0, 0);
  EXPECT_TRUE(reason.contains(QStringLiteral("XMP")) && reason.contains(QStringLiteral("IPTC"))) << reason.toStdString();
  const QByteArray written = Read(out() + QStringLiteral("/odd.jpg"));
  EXPECT_FALSE(written.contains("Mainz"));
  EXPECT_FALSE(written.contains("GGGG"));
  EXPECT_TRUE(written.contains("DJI"));  // the EXIF, which could be checked, is kept
}

// The careful reader's view of the same output: no position, no place name, nothing turned.
TEST_F(MetadataLayouts, ExiftoolFindsNoLocationAndNothingTurned) {
  if (Exiftool().isEmpty()) GTEST_SKIP() << "exiftool is not installed (Debian: libimage-exiftool-perl)";
  Write(QStringLiteral("drone.jpg"), DroneJpeg());
  const Ran ran = Resize(QStringLiteral("--keep-metadata=no-location"));
  ASSERT_EQ(ran.status, 0) << ran.err.toStdString();
  const QString written = out() + QStringLiteral("/drone.jpg");
  const QRegularExpression location(
      QStringLiteral("^\\[[^]]+\\]\\s+\\S*(GPS|Gps|Latitude|Longitude|Altitude|City|State|Country|Location|Sub-location)\\S*\\s*:"));
  const QStringList source = ExiftoolLines({QStringLiteral("-a"), QStringLiteral("-G1"), QStringLiteral("-s"),
                                            src() + QStringLiteral("/drone.jpg")});
  EXPECT_GE(source.filter(location).size(), 10) << "the fixture plants its location where exiftool reads it";
  const QStringList lines = ExiftoolLines({QStringLiteral("-a"), QStringLiteral("-G1"), QStringLiteral("-s"), written});
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_TRUE(lines.filter(location).isEmpty()) << lines.filter(location).join(u'\n').toStdString();
  for (const QString& line : lines.filter(QStringLiteral("Orientation"))) {
    EXPECT_TRUE(line.endsWith(QStringLiteral("Horizontal (normal)"))) << line.toStdString();
  }
}

// Kept whole, a maker note reads in the output as in the source: exiftool warns of nothing
// new there.
TEST_F(MetadataLayouts, AMakerNoteReachingPastItsLengthReadsAsInTheSource) {
  if (Exiftool().isEmpty()) GTEST_SKIP() << "exiftool is not installed (Debian: libimage-exiftool-perl)";
  Write(QStringLiteral("nikon.jpg"), NikonJpeg());
  const Ran ran = Resize(QStringLiteral("--keep-metadata"));
  ASSERT_EQ(ran.status, 0) << ran.err.toStdString();
  const auto warnings = [](const QString& path) {
    std::set<std::string> w;
    for (QString line : ExiftoolLines({QStringLiteral("-validate"), QStringLiteral("-warning"), QStringLiteral("-a"),
                                       QStringLiteral("-s"), path})) {
      if (!line.startsWith(QStringLiteral("Warning"))) continue;
      w.insert(line.section(u':', 1).remove(QStringLiteral("[minor] ")).trimmed().toStdString());
    }
    return w;
  };
  const std::set<std::string> before = warnings(src() + QStringLiteral("/nikon.jpg"));
  const std::set<std::string> after = warnings(out() + QStringLiteral("/nikon.jpg"));
  for (const std::string& w : after) EXPECT_TRUE(before.count(w)) << "new: " << w;
  // And it read the maker note's sub-IFDs in both.
  const QStringList tags = ExiftoolLines({QStringLiteral("-a"), QStringLiteral("-G1"), QStringLiteral("-s"),
                                          out() + QStringLiteral("/nikon.jpg")});
  EXPECT_FALSE(tags.filter(QStringLiteral("PreviewImageLength")).isEmpty()) << tags.join(u'\n').toStdString();
}

}  // namespace
}  // namespace picresize::testing
