// Folder selection and discovery through the window, with the fake chooser and the folder
// service failing on demand.
#include <QTest>
#include <optional>

#include "window_fixture.h"

namespace picresize::testing {
namespace {

using FolderTest = WindowTest;

const QStringList kTree = {
    QStringLiteral("b.jpg"),     QStringLiteral("a.JPG"),     QStringLiteral("c.jpeg"),
    QStringLiteral("X/x.jpg"),   QStringLiteral("X/Y/y.Jpg"), QStringLiteral("Z/z.jpg"),
    QStringLiteral("E/F/f.jpg"),  // a folder holding only a folder is still walked
};

TEST_F(FolderTest, ChoosingASourceListsItsPicturesAndEnablesTheStart) {
  const QString root = Tree(kTree);
  // Through the real button: the click reaches the chooser.
  chooser.answers.push_back(root);
  QTest::mouseClick(c().cmdSetSourceFolder, Qt::LeftButton);

  EXPECT_EQ(chooser.titles, QStringList{QString::fromUtf16(u"请选择文件夹\u0020")});
  EXPECT_EQ(c().txbSource->text(), root);
  EXPECT_EQ(Entries(), (QStringList{In(QStringLiteral("a.JPG")), In(QStringLiteral("b.jpg"))}));
  EXPECT_EQ(window->pictureList().list().at(0).path, In(QStringLiteral("a.JPG")).toStdString());
  EXPECT_EQ(window->processState().intPictureCount, 2);
  EXPECT_EQ(c().lblStatusMsg->text(), QString::fromUtf16(u"图片数量\uFF1A0/2"));
  EXPECT_TRUE(c().cmdProcess->isEnabled());
  EXPECT_TRUE(messageBox.shown.empty());
}

TEST_F(FolderTest, TickingWalksSubFoldersDepthFirstAndUntickingChangesNothing) {
  const QString root = Tree(kTree);
  ChooseSource(root);
  Tick(Qt::Checked);
  const QStringList all = {In(QStringLiteral("a.JPG")),     In(QStringLiteral("b.jpg")),
                           In(QStringLiteral("E/F/f.jpg")), In(QStringLiteral("X/x.jpg")),
                           In(QStringLiteral("X/Y/y.Jpg")), In(QStringLiteral("Z/z.jpg"))};
  EXPECT_EQ(Entries(), all);
  EXPECT_EQ(window->processState().intPictureCount, 6);

  const std::size_t reads = folders.listed.size();
  const WindowSnapshot ticked = Snapshot();
  Tick(Qt::Unchecked);
  WindowSnapshot unticked = Snapshot();
  EXPECT_EQ(unticked.chk, Qt::Unchecked);
  unticked.chk = ticked.chk;
  EXPECT_EQ(unticked, ticked);
  EXPECT_EQ(folders.listed.size(), reads);  // no discovery ran
}

TEST_F(FolderTest, GreyedBoxCountsAsUnticked) {
  const QString root = Tree(kTree);
  c().chkSelectSubFolder->setTristate(true);
  Tick(Qt::PartiallyChecked);  // its event comes, but it is no tick
  EXPECT_TRUE(folders.listed.empty());
  c().txbSource->setText(root);
  Tick(Qt::Unchecked);
  Tick(Qt::PartiallyChecked);
  EXPECT_TRUE(folders.listed.empty());

  window->DetectPictureFiles(root);  // greyed: the folder's own pictures only
  EXPECT_EQ(Entries(), (QStringList{In(QStringLiteral("a.JPG")), In(QStringLiteral("b.jpg"))}));
}

TEST_F(FolderTest, TickingWithoutASourceDoesNothing) {
  const WindowSnapshot before = Snapshot();
  Tick(Qt::Checked);
  WindowSnapshot after = Snapshot();
  EXPECT_EQ(after.chk, Qt::Checked);
  after.chk = before.chk;
  EXPECT_EQ(after, before);
  EXPECT_TRUE(folders.listed.empty());
  EXPECT_TRUE(messageBox.shown.empty());
}

TEST_F(FolderTest, CancellingTheSourceEmptiesTheBoxAndKeepsTheList) {
  ChooseSource(Tree(kTree));
  c().txbDest->setText(QStringLiteral("/out"));
  WindowSnapshot before = Snapshot();

  ChooseSource(QString());  // cancel

  WindowSnapshot after = Snapshot();
  EXPECT_EQ(after.txbSource, QString());
  after.txbSource = before.txbSource;
  EXPECT_EQ(after, before);
  window->cmdProcess_Click();
  ASSERT_EQ(messageBox.shown.size(), 1u);
  EXPECT_EQ(messageBox.shown.front().prompt, QString::fromUtf16(u"请选择图片文件夹\uFF01"));
}

TEST_F(FolderTest, DestinationFillsItsBoxOnlyAndACancelEmptiesIt) {
  const WindowSnapshot before = Snapshot();
  chooser.answers = {QStringLiteral("/out"), QString()};
  QTest::mouseClick(c().cmdSetDestFolder, Qt::LeftButton);
  WindowSnapshot after = Snapshot();
  EXPECT_EQ(after.txbDest, QStringLiteral("/out"));
  after.txbDest = before.txbDest;
  EXPECT_EQ(after, before);  // no discovery, the start button as it was
  EXPECT_TRUE(folders.listed.empty());

  window->cmdSetDestFolder_Click();
  EXPECT_EQ(c().txbDest->text(), QString());
  EXPECT_EQ(chooser.titles, QStringList(2, QString::fromUtf16(u"请选择文件夹 ")));
}

TEST_F(FolderTest, ChoosingTheSameSourceAgainRebuildsTheList) {
  const QString root = Tree({QStringLiteral("a.jpg")});
  ChooseSource(root);
  Tree({QStringLiteral("b.jpg")});
  QFile::remove(In(QStringLiteral("a.jpg")));
  ChooseSource(root);
  EXPECT_EQ(Entries(), QStringList{In(QStringLiteral("b.jpg"))});
}

TEST_F(FolderTest, EmptyFolderGivesAnEmptyListAndStillEnablesTheStart) {
  ChooseSource(Tree({QStringLiteral("notes.txt"), QStringLiteral("jpg")}));
  EXPECT_TRUE(Entries().isEmpty());
  EXPECT_EQ(window->processState().intPictureCount, 0);
  EXPECT_EQ(c().lblStatusMsg->text(), QString::fromUtf16(u"图片数量\uFF1A0/0"));
  EXPECT_TRUE(c().cmdProcess->isEnabled());
}

TEST_F(FolderTest, FolderThatCannotBeOpenedIsReportedAndChangesNothing) {
  const QString root = Tree(kTree);
  ChooseSource(root);  // a list to keep
  const QString gone = In(QStringLiteral("gone"));
  const QString unreadable = In(QStringLiteral("X"));
  folders.FailList(unreadable.toStdString());
  c().cmdProcess->setEnabled(false);  // as a batch leaves it

  for (const QString& fld : {gone, unreadable}) {
    messageBox.shown.clear();
    const WindowSnapshot before = Snapshot();
    window->DetectPictureFiles(fld);
    ASSERT_EQ(messageBox.shown.size(), 1u) << fld.toStdString();
    EXPECT_EQ(messageBox.shown.front().prompt, QString::fromUtf16(u"无法打开文件夹\uFF1A") + fld);
    EXPECT_EQ(messageBox.shown.front().style, kStyleInformation);
    EXPECT_EQ(messageBox.shown.front().title, QString::fromUtf16(u"提示"));
    EXPECT_EQ(Snapshot(), before);
  }
}

// A chosen folder that cannot be opened leaves the list, the count and the start button as
// they were; the source box then names the folder that they belong to, not the failed one.
struct FailedChoiceCase {
  const char* name;
  bool listFirst;    // a folder was listed before the failed choice
  bool cancelFirst;  // then the chooser was cancelled
  bool unreadable;   // the failed folder exists but cannot be listed (else it is gone)
  friend void PrintTo(const FailedChoiceCase& k, std::ostream* os) { *os << k.name; }
};

class FailedChoiceTest : public WindowTest,
                         public ::testing::WithParamInterface<FailedChoiceCase> {};

INSTANTIATE_TEST_SUITE_P(Cases, FailedChoiceTest,
                         ::testing::Values(FailedChoiceCase{"GoneAfterAList", true, false, false},
                                           FailedChoiceCase{"UnreadableAfterAList", true, false, true},
                                           FailedChoiceCase{"GoneAfterACancel", true, true, false},
                                           FailedChoiceCase{"GoneBeforeAnyList", false, false, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_P(FailedChoiceTest, SourceBoxGoesBackToTheFolderOfTheList) {
  const FailedChoiceCase& k = GetParam();
  const QString root = Tree(kTree);
  if (k.listFirst) ChooseSource(root);
  if (k.cancelFirst) ChooseSource(QString());
  const QString failed = k.unreadable ? In(QStringLiteral("X")) : In(QStringLiteral("gone"));
  if (k.unreadable) folders.FailList(failed.toStdString());
  WindowSnapshot before = Snapshot();

  ChooseSource(failed);

  ASSERT_EQ(messageBox.shown.size(), 1u);
  EXPECT_EQ(messageBox.shown.front().prompt, QString::fromUtf16(u"无法打开文件夹\uFF1A") + failed);
  const QString listed = k.listFirst ? root : QString();
  EXPECT_EQ(c().txbSource->text(), listed);
  WindowSnapshot after = Snapshot();
  after.txbSource = before.txbSource;
  EXPECT_EQ(after, before);
  EXPECT_EQ(c().cmdProcess->isEnabled(), k.listFirst);
}

// Sub folders that cannot be read leave their pictures out of the list; one box tells so,
// once the list, the count, the status line and the start button show what was found.
TEST_F(FolderTest, SubFoldersThatCannotBeReadAreToldAfterTheListIsSet) {
  const QString root = Tree(kTree);
  const QString x = In(QStringLiteral("X"));
  const QString cannotRead = QString::fromUtf16(u"无法读取文件夹\uFF1A");
  folders.FailList(x.toStdString());  // there, but cannot be listed
  Tick(Qt::Checked);
  std::optional<WindowSnapshot> whenShown;
  messageBox.onShow = [&](const ShownMessage&) { whenShown = Snapshot(); };

  ChooseSource(root);

  // One folder alone is named without a second line.
  ASSERT_EQ(messageBox.shown.size(), 1u);
  EXPECT_EQ(messageBox.shown.front().prompt, cannotRead + x);
  EXPECT_EQ(messageBox.shown.front().style, kStyleInformation);
  EXPECT_EQ(messageBox.shown.front().title, QString::fromUtf16(u"提示"));
  EXPECT_EQ(window->processState().intPictureCount, 4);

  folders.FailIdentify(In(QStringLiteral("Z")).toStdString());  // gone once its parent was read
  messageBox.shown.clear();
  whenShown.reset();
  c().cmdProcess->setEnabled(false);  // as a batch leaves it
  window->DetectPictureFiles(root);

  ASSERT_EQ(messageBox.shown.size(), 1u);
  EXPECT_EQ(messageBox.shown.front().prompt,
            cannotRead + x + QString::fromUtf16(u"\n另有 1 个文件夹无法读取\u3002"));
  ASSERT_TRUE(whenShown);
  EXPECT_EQ(whenShown->entries, (QStringList{In(QStringLiteral("a.JPG")), In(QStringLiteral("b.jpg")),
                                            In(QStringLiteral("E/F/f.jpg"))}));
  EXPECT_EQ(whenShown->intPictureCount, 3);
  EXPECT_EQ(whenShown->lblStatusMsg, QString::fromUtf16(u"图片数量\uFF1A0/3"));
  EXPECT_TRUE(whenShown->cmdProcess);
  EXPECT_EQ(Snapshot(), *whenShown);
}

TEST_F(FolderTest, DiscoveryKeepsTheLastBatchsCountAndPicture) {
  window->processState().intProcessedCount = 12;
  window->processState().strCurrentPicture = QStringLiteral("/p/12.jpg");
  ChooseSource(Tree({QStringLiteral("1.jpg"), QStringLiteral("2.jpg"), QStringLiteral("3.jpg"),
                     QStringLiteral("4.jpg"), QStringLiteral("5.jpg"), QStringLiteral("6.jpg"),
                     QStringLiteral("7.jpg")}));
  EXPECT_EQ(c().lblStatusMsg->text(),
            QString::fromUtf16(u"图片数量\uFF1A12/7    当前处理图片\uFF1A/p/12.jpg"));
}

TEST_F(FolderTest, NameThatIsNotUtf8IsListedByItsBytes) {
  const std::string root = dir.path().toStdString();
  const std::string raw = root + "/caf\xe9.jpg";  // Latin-1, not UTF-8
  FILE* f = std::fopen(raw.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  ChooseSource(dir.path());
  ASSERT_EQ(window->pictureList().list().size(), 1u);
  EXPECT_EQ(window->pictureList().list().at(0).path, raw);
  EXPECT_TRUE(window->pictureList().list().at(0).text().endsWith(QStringLiteral(".jpg")));
  std::remove(raw.c_str());  // QTemporaryDir cannot name it to remove it
}

}  // namespace
}  // namespace picresize::testing
