// The batch through the window: real temporary folders, real JPEG files made here, the
// engine's real workers. Each test presses "处理图片" and spins the event loop until the
// summary has been shown (the fake box records it and returns at once, as a click on OK).
#include <QEvent>
#include <QImage>
#include <QImageReader>
#include <QScrollBar>
#include <QTest>
#include <map>
#include <set>

#include <sys/stat.h>

#include "imaging/picture_io.h"
#include "job/batch_engine.h"
#include "window_fixture.h"

namespace picresize::testing {
namespace {

constexpr int kW = 30;
constexpr int kH = 20;
const QString kOk = QString(QChar(0x221A)) + QLatin1Char(' ');
const QString kFailed = QString(QChar(0x00D7)) + QLatin1Char(' ');
const QString kTitle = QStringLiteral("提示");

QString Summary(int processed, int errors) {
  return QStringLiteral("图片处理结束！\r\n\r\n本次共处理 %1 张图片，错误图片：%2")
      .arg(processed)
      .arg(errors);
}

// Records the order in which the watched controls are disabled and enabled.
class EnabledChanges : public QObject {
 public:
  void Watch(QWidget* widget) { widget->installEventFilter(this); }
  QStringList changes;  // "-name" for a disable, "+name" for an enable

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::EnabledChange) {
      const auto* widget = static_cast<QWidget*>(watched);
      changes << (widget->isEnabled() ? QStringLiteral("+") : QStringLiteral("-")) +
                     widget->objectName();
    }
    return false;
  }
};

class BatchTest : public WindowTest {
 protected:
  BatchTest() {
    window->resize(500, 500);
    window->show();
    // Commits arrive as rewritten entries: the hook runs inside the commit of entry `row`.
    QObject::connect(&window->pictureList(), &QAbstractItemModel::dataChanged, window.get(),
                     [this](const QModelIndex& row) {
                       ++commits;
                       if (onCommit) onCommit(row.row());
                     });
    messageBox.onShow = [this](const ShownMessage&) {
      if (onSummary) onSummary();
    };
  }

  QString Jpeg(const QString& rel, QColor colour = Qt::darkGreen, int width = 64, int height = 48) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    for (int y = 0; y < height; y += 3) {
      for (int x = 0; x < width; ++x) image.setPixelColor(x, y, colour.darker(140));
    }
    const QString path = Make(rel);
    EXPECT_TRUE(image.save(path, "JPG", 90)) << path.toStdString();
    return path;
  }
  QString Png(const QString& rel) {
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString path = Make(rel);
    EXPECT_TRUE(image.save(path, "PNG")) << path.toStdString();
    return path;
  }
  QString Garbage(const QString& rel) {
    const QString path = Make(rel);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xff\xd8\xff not a picture at all");
    return path;
  }
  QString Make(const QString& rel) {
    const QString path = In(rel);
    QDir().mkpath(QFileInfo(path).path());
    return path;
  }

  // Discovery of `source` (with its sub folders when asked), a destination, and the size.
  void Arrange(const QString& source, const QString& dest, bool subFolders = false) {
    Tick(subFolders ? Qt::Checked : Qt::Unchecked);
    ChooseSource(source);
    c().txbDest->setText(dest);
    c().txbWidth->setText(QString::number(kW));
    c().txbHeight->setText(QString::number(kH));
    ASSERT_TRUE(messageBox.shown.empty());
    ASSERT_TRUE(c().cmdProcess->isEnabled());
  }

  // Presses the button and spins the event loop until a box has been shown; a hang guard
  // only, never a measure of speed.
  void Press() {
    const std::size_t before = messageBox.shown.size();
    QTest::mouseClick(c().cmdProcess, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return messageBox.shown.size() > before; }, 120'000))
        << "the batch never ended";
  }

  void ExpectSummary(int processed, int errors) {
    ASSERT_FALSE(messageBox.shown.empty());
    const ShownMessage& m = messageBox.shown.back();
    EXPECT_EQ(m.prompt, Summary(processed, errors));
    EXPECT_EQ(m.style, kStyleInformation);
    EXPECT_EQ(m.title, kTitle);
  }

  int SelectedRow() const {
    const QModelIndexList s = c().lstPictureList->selectionModel()->selectedIndexes();
    return s.size() == 1 ? s.front().row() : -1;
  }

  // Every entry of a folder, hidden ones (a temporary file left behind) included.
  static std::set<QString> Files(const QString& folder) {
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                     QDir::NoDotAndDotDot);
    return {names.begin(), names.end()};
  }

  // The file is a JPEG of exactly kW x kH; its mean colour comes back.
  static QColor ExpectOutput(const QString& path) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    EXPECT_EQ(reader.format(), QByteArray("jpeg")) << path.toStdString();
    const QImage image = reader.read();
    EXPECT_EQ(image.size(), QSize(kW, kH)) << path.toStdString();
    if (image.isNull()) return {};
    long r = 0, g = 0, b = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor p = image.pixelColor(x, y);
        r += p.red(), g += p.green(), b += p.blue();
      }
    }
    const long n = static_cast<long>(image.width()) * image.height();
    return QColor(static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n));
  }

  int commits = 0;
  std::function<void(int)> onCommit;
  std::function<void()> onSummary;
};

TEST_F(BatchTest, ThreeReadablePicturesAreMarkedSelectedSavedAndSummed) {
  const QString src = In(QStringLiteral("src"));
  const QString dest = In(QStringLiteral("out"));
  Jpeg(QStringLiteral("src/a.jpg"), Qt::red, 400, 300);
  Jpeg(QStringLiteral("src/b.JPG"), Qt::green, 20, 20);
  Jpeg(QStringLiteral("src/c.jpg"), Qt::blue, 90, 300);
  QDir().mkpath(dest);
  Arrange(src, dest);
  const QStringList paths = Entries();

  Press();

  ExpectSummary(3, 0);
  EXPECT_EQ(Entries(), (QStringList{kOk + paths[0], kOk + paths[1], kOk + paths[2]}));
  EXPECT_EQ(SelectedRow(), 2);
  EXPECT_EQ(c().lstPictureList->currentIndex().row(), 2);
  EXPECT_EQ(Files(dest), (std::set<QString>{"a.jpg", "b.JPG", "c.jpg"}));
  EXPECT_GT(ExpectOutput(dest + "/a.jpg").red(), 150);
  EXPECT_GT(ExpectOutput(dest + "/b.JPG").green(), 100);
  EXPECT_GT(ExpectOutput(dest + "/c.jpg").blue(), 150);
  const job::ProcessState& st = window->processState();
  EXPECT_EQ(st.intProcessedCount, 3);
  EXPECT_EQ(st.intErrorCount, 0);
  EXPECT_EQ(st.strCurrentPicture, paths[2]);
}

// Broken files, a PNG under a ".jpg" name and one name in two sub folders, with one worker
// and with eight: the same marks, the same selection, the same files.
class BatchWorkersTest : public BatchTest, public ::testing::WithParamInterface<unsigned> {};

INSTANTIATE_TEST_SUITE_P(Workers, BatchWorkersTest, ::testing::Values(1U, 8U),
                         [](const auto& p) { return std::to_string(p.param) + "_workers"; });

TEST_P(BatchWorkersTest, MixedListGivesTheSameOutcomeWhateverTheWorkers) {
  window->SetWorkers(GetParam());
  const QString dest = In(QStringLiteral("out"));
  QDir().mkpath(dest);
  std::map<QString, bool> loads;  // path -> whether its picture loads
  for (int i = 0; i < 12; ++i) {
    loads[Jpeg(QStringLiteral("src/p%1.jpg").arg(i, 2, 10, QLatin1Char('0')))] = true;
  }
  loads[Garbage(QStringLiteral("src/broken.jpg"))] = false;
  loads[Make(QStringLiteral("src/empty.jpg"))] = false;
  QFile(In(QStringLiteral("src/empty.jpg"))).open(QIODevice::WriteOnly);
  loads[Png(QStringLiteral("src/really_a_png.jpg"))] = true;
  loads[Jpeg(QStringLiteral("src/x/IMG_0001.JPG"), Qt::red)] = true;
  loads[Jpeg(QStringLiteral("src/y/img_0001.jpg"), Qt::blue)] = true;
  Arrange(In(QStringLiteral("src")), dest, true);
  const QStringList paths = Entries();
  ASSERT_EQ(paths.size(), static_cast<qsizetype>(loads.size()));

  Press();

  ExpectSummary(17, 2);
  QStringList expected;
  for (const QString& path : paths) expected << (loads.at(path) ? kOk : kFailed) + path;
  EXPECT_EQ(Entries(), expected);
  EXPECT_EQ(SelectedRow(), 16);
  std::set<QString> files = Files(dest);
  EXPECT_EQ(files.size(), 15u);
  EXPECT_EQ(files.count("broken.jpg") + files.count("empty.jpg"), 0u);
  for (const QString& name : files) ExpectOutput(dest + "/" + name);
  // The first of the two in list order keeps the name.
  const bool xFirst = paths.indexOf(In(QStringLiteral("src/x/IMG_0001.JPG"))) <
                      paths.indexOf(In(QStringLiteral("src/y/img_0001.jpg")));
  const QString plain = xFirst ? QStringLiteral("IMG_0001.JPG") : QStringLiteral("img_0001.jpg");
  const QString second = xFirst ? QStringLiteral("img_0001 (2).jpg") : QStringLiteral("IMG_0001 (2).JPG");
  ASSERT_TRUE(files.count(plain) && files.count(second));
  EXPECT_GT(ExpectOutput(dest + "/" + plain).red(), 150) << plain.toStdString();
  EXPECT_GT(ExpectOutput(dest + "/" + second).blue(), 150) << second.toStdString();
  EXPECT_GT(ExpectOutput(dest + "/really_a_png.jpg").blue(), 150);
}

struct FailAllCase {
  const char* name;
  bool savesFail;  // else the pictures are unreadable
  friend void PrintTo(const FailAllCase& k, std::ostream* os) { *os << k.name; }
};

class BatchFailsEveryEntryTest : public BatchTest, public ::testing::WithParamInterface<FailAllCase> {};

INSTANTIATE_TEST_SUITE_P(Cases, BatchFailsEveryEntryTest,
                         ::testing::Values(FailAllCase{"EveryPictureUnreadable", false},
                                           FailAllCase{"EverySaveFails", true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_P(BatchFailsEveryEntryTest, EveryEntryIsMarkedFailedAndNothingIsWritten) {
  const bool savesFail = GetParam().savesFail;
  for (const char* name : {"src/a.jpg", "src/b.jpg", "src/c.jpg"}) {
    savesFail ? Jpeg(QString::fromUtf8(name)) : Garbage(QString::fromUtf8(name));
  }
  const QString dest = In(QStringLiteral("out"));
  QDir().mkpath(dest);
  // A folder in the way of every output: each save fails.
  const std::set<QString> inTheWay = {"a.jpg", "b.jpg", "c.jpg"};
  if (savesFail) {
    for (const QString& name : inTheWay) QDir().mkpath(dest + "/" + name);
  }
  Arrange(In(QStringLiteral("src")), dest);
  const QStringList paths = Entries();

  Press();

  ExpectSummary(3, 3);
  EXPECT_EQ(Entries(), (QStringList{kFailed + paths[0], kFailed + paths[1], kFailed + paths[2]}));
  EXPECT_EQ(SelectedRow(), 2);
  EXPECT_EQ(Files(In(QStringLiteral("src"))), (std::set<QString>{"a.jpg", "b.jpg", "c.jpg"}));
  EXPECT_EQ(Files(dest), savesFail ? inTheWay : std::set<QString>{});
  for (const QString& name : Files(dest)) EXPECT_TRUE(QFileInfo(dest + "/" + name).isDir());
}

// A failed row's tooltip says why, below the whole entry; a done row's shows the entry only.
TEST_F(BatchTest, FailedRowsTooltipNamesWhy) {
  const QString dest = In(QStringLiteral("out"));
  QDir().mkpath(dest);
  Jpeg(QStringLiteral("src/a.jpg"));
  const QString empty = Make(QStringLiteral("src/b.jpg"));
  QFile(empty).open(QIODevice::WriteOnly);
  Jpeg(QStringLiteral("src/c.jpg"));
  QDir().mkpath(dest + "/c.jpg");  // its output's name is taken by a folder
  Arrange(In(QStringLiteral("src")), dest);
  const QStringList paths = Entries();

  Press();

  ExpectSummary(3, 2);
  ASSERT_EQ(Entries(), (QStringList{kOk + paths[0], kFailed + paths[1], kFailed + paths[2]}));
  const auto tip = [&](int row) {
    return window->pictureList().data(window->pictureList().index(row), Qt::ToolTipRole).toString();
  };
  EXPECT_EQ(tip(0), kOk + paths[0]);
  const Result<imaging::Picture> load = imaging::LoadStretched(empty.toStdString(), kW, kH);
  ASSERT_FALSE(load.ok());
  ASSERT_FALSE(load.failure().Text(picresize::Language::kChinese).empty());
  EXPECT_EQ(tip(1), kFailed + paths[1] + "\n" + QString::fromStdString(load.failure().Text(picresize::Language::kChinese)));
  const QStringList saveTip = tip(2).split(QLatin1Char('\n'));
  ASSERT_EQ(saveTip.size(), 2) << tip(2).toStdString();
  EXPECT_EQ(saveTip[0], kFailed + paths[2]);
  EXPECT_FALSE(saveTip[1].trimmed().isEmpty());
  EXPECT_NE(saveTip[1], QString::fromStdString(load.failure().Text(picresize::Language::kChinese)));
}

// Entries named *.jpg that are no regular file are listed, so that none is lost without a
// word; each is marked failed with what it is, found without opening it (a FIFO would hold
// the worker for ever).
TEST_F(BatchTest, EntriesThatAreNoFileAreListedAndFailWithTheirKind) {
  const QString dest = In(QStringLiteral("out"));
  QDir().mkpath(dest);
  const QString a = Jpeg(QStringLiteral("src/a.jpg"));
  const QString dev = Make(QStringLiteral("src/dev.jpg"));
  const QString fifo = Make(QStringLiteral("src/fifo.jpg"));
  const QString lost = Make(QStringLiteral("src/photo.jpg"));
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), dev));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
  ASSERT_TRUE(QFile::link(QStringLiteral("gone.jpg"), lost));
  Arrange(In(QStringLiteral("src")), dest);
  ASSERT_EQ(Entries(), (QStringList{a, dev, fifo, lost})) << Entries().join(u' ').toStdString();

  Press();

  ExpectSummary(4, 3);
  EXPECT_EQ(Entries(), (QStringList{kOk + a, kFailed + dev, kFailed + fifo, kFailed + lost}));
  const auto why = [&](int row) {
    const QString tip = window->pictureList().data(window->pictureList().index(row), Qt::ToolTipRole).toString();
    return tip.section(QLatin1Char('\n'), 1);
  };
  EXPECT_EQ(why(1), QStringLiteral("无效的文件格式：不是普通文件（字符设备）"));
  EXPECT_EQ(why(2), QStringLiteral("无效的文件格式：不是普通文件（命名管道）"));
  EXPECT_EQ(why(3), QStringLiteral("链接的目标不存在：") + lost);
  EXPECT_EQ(Files(dest), (std::set<QString>{"a.jpg"}));
}

TEST_F(BatchTest, TwoBatchesInARowCountOnlyTheirOwnFailures) {
  const QString dest = In(QStringLiteral("out"));
  QDir().mkpath(dest);
  Jpeg(QStringLiteral("src/a.jpg"));
  Garbage(QStringLiteral("src/b.jpg"));
  Garbage(QStringLiteral("src/c.jpg"));
  Arrange(In(QStringLiteral("src")), dest);
  Press();
  ExpectSummary(3, 2);
  EXPECT_FALSE(c().cmdProcess->isEnabled());  // until the next discovery

  Jpeg(QStringLiteral("src/b.jpg"));  // mended in between
  ChooseSource(In(QStringLiteral("src")));
  ASSERT_TRUE(c().cmdProcess->isEnabled());
  const QStringList paths = Entries();
  Press();

  ExpectSummary(3, 1);
  EXPECT_EQ(Entries(), (QStringList{kOk + paths[0], kOk + paths[1], kFailed + paths[2]}));
  EXPECT_EQ(Files(dest), (std::set<QString>{"a.jpg", "b.jpg"}));
}

// The destination holds a listed picture: refused after the settings check, nothing changes.
struct RefusalCase {
  const char* name;
  const char* dest;  // relative to the temporary root
  bool subFolders;
  friend void PrintTo(const RefusalCase& k, std::ostream* os) { *os << k.name; }
};

class BatchRefusalTest : public BatchTest, public ::testing::WithParamInterface<RefusalCase> {};

INSTANTIATE_TEST_SUITE_P(Cases, BatchRefusalTest,
                         ::testing::Values(RefusalCase{"SourceItself", "src", false},
                                           RefusalCase{"LinkToSource", "link", false},
                                           RefusalCase{"ListedSubFolder", "src/sub", true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_P(BatchRefusalTest, RefusesAndChangesNothing) {
  const RefusalCase& k = GetParam();
  const QByteArray aBytes = [&] {
    Jpeg(QStringLiteral("src/a.jpg"), Qt::red);
    QFile f(In(QStringLiteral("src/a.jpg")));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  }();
  Jpeg(QStringLiteral("src/sub/b.jpg"));
  ASSERT_TRUE(QFile::link(In(QStringLiteral("src")), In(QStringLiteral("link"))));
  Arrange(In(QStringLiteral("src")), In(QString::fromUtf8(k.dest)), k.subFolders);
  EnabledChanges enabled;
  for (QWidget* w : std::initializer_list<QWidget*>{c().cmdProcess, c().cmdSetDestFolder,
                                                    c().cmdSetSourceFolder, c().chkSelectSubFolder}) {
    enabled.Watch(w);
  }
  const WindowSnapshot before = Snapshot();

  QTest::mouseClick(c().cmdProcess, Qt::LeftButton);
  QTest::qWait(50);  // room for anything that a started batch would do

  ASSERT_EQ(messageBox.shown.size(), 1u);
  EXPECT_EQ(messageBox.shown[0].prompt, QStringLiteral("保存文件夹不能是图片所在的文件夹！"));
  EXPECT_EQ(messageBox.shown[0].style, kStyleInformation);
  EXPECT_EQ(messageBox.shown[0].title, kTitle);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_TRUE(enabled.changes.isEmpty()) << enabled.changes.join(' ').toStdString();
  EXPECT_FALSE(window->BatchRunning());
  EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(Files(In(QStringLiteral("src"))), (std::set<QString>{"a.jpg", "sub"}));
  EXPECT_EQ(Files(In(QStringLiteral("src/sub"))), (std::set<QString>{"b.jpg"}));
  QFile a(In(QStringLiteral("src/a.jpg")));
  ASSERT_TRUE(a.open(QIODevice::ReadOnly));
  EXPECT_EQ(a.readAll(), aBytes);
}

TEST_F(BatchTest, ControlsTimerAndPointerBeforeDuringAndAfter) {
  const QString dest = In(QStringLiteral("out"));
  QDir().mkpath(dest);
  for (const char* name : {"src/a.jpg", "src/b.jpg", "src/c.jpg"}) Jpeg(QString::fromUtf8(name));
  Arrange(In(QStringLiteral("src")), dest);
  const QStringList paths = Entries();
  EnabledChanges enabled;
  for (QWidget* w : std::initializer_list<QWidget*>{c().cmdProcess, c().cmdSetDestFolder,
                                                    c().cmdSetSourceFolder, c().chkSelectSubFolder}) {
    enabled.Watch(w);
  }
  EXPECT_FALSE(c().Timer1->isActive());
  EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);

  QStringList duringCommit;
  bool timerDuring = false, busyDuring = false;
  onCommit = [&](int row) {
    if (row != 0) return;
    duringCommit = enabled.changes;
    timerDuring = c().Timer1->isActive();
    busyDuring = window->cursor().shape() == Qt::BusyCursor;
  };
  QString lineDuringSummary;
  bool timerDuringSummary = false, arrowDuringSummary = false;
  QStringList changesAtSummary;
  onSummary = [&] {
    changesAtSummary = enabled.changes;
    arrowDuringSummary = window->cursor().shape() == Qt::ArrowCursor;
    timerDuringSummary = c().Timer1->isActive();
    // The timer goes on redrawing the line while the box is open: the final counts show.
    const QString final = QStringLiteral("图片数量：3/3    当前处理图片：") + paths[2];
    EXPECT_TRUE(QTest::qWaitFor([&] { return c().lblStatusMsg->text() == final; }, 60'000));
    lineDuringSummary = c().lblStatusMsg->text();
  };

  Press();

  const QStringList disabling = {"-cmdProcess", "-cmdSetDestFolder", "-cmdSetSourceFolder",
                                 "-chkSelectSubFolder"};
  EXPECT_EQ(duringCommit, disabling);
  EXPECT_TRUE(timerDuring);
  EXPECT_TRUE(busyDuring);
  EXPECT_EQ(changesAtSummary, disabling);
  EXPECT_TRUE(timerDuringSummary);
  EXPECT_TRUE(arrowDuringSummary);  // the work is done before the box asks for a click
  EXPECT_EQ(lineDuringSummary, QStringLiteral("图片数量：3/3    当前处理图片：") + paths[2]);
  const QStringList enabling = {"+cmdSetDestFolder", "+cmdSetSourceFolder", "+chkSelectSubFolder"};
  EXPECT_EQ(enabled.changes, disabling + enabling);
  EXPECT_FALSE(c().cmdProcess->isEnabled());
  EXPECT_FALSE(c().Timer1->isActive());
  EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);  // the global pointer is never touched
  for (QWidget* w : std::initializer_list<QWidget*>{c().txbWidth, c().txbHeight, c().txbSource,
                                                    c().txbDest, c().lstPictureList}) {
    EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
  }
}

TEST_F(BatchTest, TypingResizingScrollingAndClickingDuringABatchDisturbNothing) {
  window->SetWorkers(2);
  const QString dest = In(QStringLiteral("out"));
  QDir().mkpath(dest);
  for (int i = 0; i < 40; ++i) Jpeg(QStringLiteral("src/p%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
  Garbage(QStringLiteral("src/p05.jpg"));
  Arrange(In(QStringLiteral("src")), dest);
  const QStringList paths = Entries();
  // The user works with the window from its event loop, between commits.
  onCommit = [&](int row) {
    if (row != 0) return;
    QTimer::singleShot(0, window.get(), [&] {
      QTest::keyClicks(c().txbWidth, QStringLiteral("99"));  // counts for the next batch only
      window->resize(window->width() + 40, window->height() + 30);
      c().lstPictureList->verticalScrollBar()->setValue(0);
      QWidget* viewport = c().lstPictureList->viewport();
      const QRect first = c().lstPictureList->visualRect(window->pictureList().index(0));
      QTest::mouseClick(viewport, Qt::LeftButton, {}, first.center());
    });
  };

  Press();

  ExpectSummary(40, 1);
  EXPECT_EQ(c().txbWidth->text(), QStringLiteral("3099"));
  QStringList expected;
  for (int i = 0; i < paths.size(); ++i) expected << (i == 5 ? kFailed : kOk) + paths[i];
  EXPECT_EQ(Entries(), expected);
  EXPECT_EQ(SelectedRow(), 39);
  EXPECT_EQ(Files(dest).size(), 39u);
  for (const QString& name : Files(dest)) ExpectOutput(dest + "/" + name);
}

TEST_F(BatchTest, ClosingDuringABatchStopsItWithoutSummaryOrPartialFilesAndMarksEveryFileWritten) {
  constexpr int kCount = 30;
  constexpr unsigned kWorkers = 2;
  window->SetWorkers(kWorkers);
  const QString dest = In(QStringLiteral("out"));
  QDir().mkpath(dest);
  for (int i = 0; i < kCount; ++i) {
    Jpeg(QStringLiteral("src/p%1.jpg").arg(i, 2, 10, QLatin1Char('0')), Qt::darkGreen, 640, 480);
  }
  Arrange(In(QStringLiteral("src")), dest);
  const QStringList paths = Entries();
  bool runningAfterClose = true;
  onCommit = [&](int row) {
    if (row != 1) return;
    window->close();  // returns once the workers have ended
    runningAfterClose = window->BatchRunning();
  };

  QTest::mouseClick(c().cmdProcess, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 120'000));
  const std::set<QString> written = Files(dest);
  QTest::qWait(300);  // anything still running would go on committing and writing now

  EXPECT_FALSE(runningAfterClose);
  EXPECT_TRUE(window->processState().blnStopProcess);
  EXPECT_TRUE(messageBox.shown.empty());
  // Every picture written before the workers left is marked, also those still being saved
  // when the close came; the rest keep their paths.
  const QStringList entries = Entries();
  EXPECT_EQ(entries[0], kOk + paths[0]);
  EXPECT_EQ(entries[1], kOk + paths[1]);
  for (int i = 2; i < kCount; ++i) {
    const bool there = written.count(QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0'))) != 0;
    EXPECT_EQ(entries[i], there ? kOk + paths[i] : paths[i]) << i;
  }
  EXPECT_EQ(commits, static_cast<int>(written.size()));
  EXPECT_EQ(Files(dest), written);
  // The committed pictures are there; beyond them only what was in flight, and every file
  // is whole: no temporary name, no partial picture.
  EXPECT_TRUE(written.count("p00.jpg") && written.count("p01.jpg"));
  EXPECT_LE(written.size(), 2 + 2 * kWorkers);
  for (const QString& name : written) {
    EXPECT_TRUE(name.startsWith(QLatin1Char('p')) && name.endsWith(QStringLiteral(".jpg")))
        << name.toStdString();
    ExpectOutput(dest + "/" + name);
  }
}

// The list follows the batch: once the summary shows, the entry committed last is selected
// and in view, in a list far longer than the window shows.
TEST_F(BatchTest, TheLastEntryIsSelectedAndInViewWhenTheSummaryShows) {
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  const QString dest = In(QStringLiteral("out"));
  QDir().mkpath(dest);
  constexpr int kPictures = 120;
  for (int i = 0; i < kPictures; ++i) Jpeg(QStringLiteral("src/p%1.jpg").arg(i, 3, 10, QLatin1Char('0')), Qt::red, 8, 8);
  Arrange(In(QStringLiteral("src")), dest);
  const QListView& view = *c().lstPictureList;
  ASSERT_LT(view.viewport()->height(), kPictures * view.sizeHintForRow(0));  // it must scroll

  bool inViewAtSummary = false;
  onSummary = [&] {
    const QRect last = view.visualRect(view.currentIndex());
    inViewAtSummary = view.currentIndex().row() == kPictures - 1 && view.viewport()->rect().contains(last);
  };
  Press();
  ExpectSummary(kPictures, 0);
  EXPECT_TRUE(inViewAtSummary);
  EXPECT_EQ(SelectedRow(), kPictures - 1);
}

}  // namespace
}  // namespace picresize::testing
