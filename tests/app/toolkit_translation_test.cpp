// The toolkit's own texts in the desktop's language: the buttons of the message box and the
// folder chooser's labels, as they show once Qt's translation for a locale is installed.
#include "app/toolkit_translation.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>

#include "app/window_texts.h"
#include "platform/qt/qt_folder_chooser.h"
#include "platform/qt/qt_message_box.h"
#include "qt_application.h"
#include "when_open.h"

namespace picresize::testing {
namespace {

// Checks, locale by locale, which Qt translation file is loaded and what the message box and
// folder chooser then say. Each case loads and installs the translator, opens both windows in
// turn, copies their labels out through WhenOpen callbacks, removes the translator and only then
// compares. The translator acts on the one application that the whole binary shares, so it must be
// in place before the windows are built and gone before the next case.
struct TranslationCase {
  const char* name;
  QLocale locale;
  const char* file;  // the translation it should find; nullptr for none
  QString ok, lookIn, choose, cancel;
  // GoogleTest finds this through the argument's type and prints the case by name; without it the
  // struct would be dumped as bytes.
  friend void PrintTo(const TranslationCase& k, std::ostream* os) { *os << k.name; }
};

// The order is that of the fields ok, lookIn, choose, cancel, as the cases below pick the entries
// by index. The & marks the shortcut key and is part of the label that is compared.
const QString kSimplified[] = {QStringLiteral("确定"), QStringLiteral("查找范围："),
                               QStringLiteral("选择(&C)"), QStringLiteral("取消")};
const QString kTraditional[] = {QStringLiteral("確定"), QStringLiteral("尋找於："),
                                QStringLiteral("選擇(&C)"), QStringLiteral("取消")};

class ToolkitTranslationTest : public ::testing::TestWithParam<TranslationCase> {};

// Singapore is expected to use the zh_CN file and Hong Kong the zh_TW one. The C locale finds no
// file and keeps the toolkit's English texts. The names end up in the test names, so they may hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Locales, ToolkitTranslationTest,
    ::testing::Values(
        TranslationCase{"China", QLocale(QLocale::Chinese, QLocale::China), "qtbase_zh_CN.qm",
                        kSimplified[0], kSimplified[1], kSimplified[2], kSimplified[3]},
        TranslationCase{"Singapore", QLocale(QLocale::Chinese, QLocale::Singapore),
                        "qtbase_zh_CN.qm", kSimplified[0], kSimplified[1], kSimplified[2],
                        kSimplified[3]},
        TranslationCase{"Taiwan", QLocale(QLocale::Chinese, QLocale::Taiwan), "qtbase_zh_TW.qm",
                        kTraditional[0], kTraditional[1], kTraditional[2], kTraditional[3]},
        TranslationCase{"HongKong", QLocale(QLocale::Chinese, QLocale::HongKong),
                        "qtbase_zh_TW.qm", kTraditional[0], kTraditional[1], kTraditional[2],
                        kTraditional[3]},
        TranslationCase{"C", QLocale::c(), nullptr, QStringLiteral("OK"),
                        QStringLiteral("Look in:"), QStringLiteral("&Choose"),
                        QStringLiteral("Cancel")}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_P(ToolkitTranslationTest, BoxAndChooserSpeakTheLocalesLanguage) {
  const TranslationCase& k = GetParam();
  Application();
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // The null test comes first, so the C case, which has no file, neither builds a path from a null
  // pointer nor gets skipped.
  if (k.file && !QFile::exists(folder + QLatin1Char('/') + QLatin1String(k.file))) {
    GTEST_SKIP() << k.file << " is not in " << folder.toStdString()
                 << " (Debian's qt6-translations-l10n is not installed)";
  }
  QTranslator translator;
  const bool loaded = app::LoadToolkitTranslation(translator, k.locale);
  // For the C locale a false result is the right one; nothing is installed then and the windows
  // are still checked.
  ASSERT_EQ(loaded, k.file != nullptr);
  if (loaded) {
    EXPECT_TRUE(translator.filePath().endsWith(QLatin1String(k.file)))
        << translator.filePath().toStdString();
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
  }

  QString ok;
  bool boxSeen = false;
  WhenOpen<QMessageBox>(
      [&ok](QMessageBox& box) {
        ok = box.buttons().front()->text();
        box.buttons().front()->click();
      },
      &boxSeen);
  QtMessageBox(app::kApplicationTitle).Show(QStringLiteral("图片处理结束！"), kStyleInformation, QStringLiteral("提示"));

  QString lookIn, choose, cancel;
  bool chooserSeen = false;
  WhenOpen<QFileDialog>(
      [&](QFileDialog& open) {
        // These are the object names Qt gives the children of its own dialog. If one is not found,
        // its string stays empty and the comparison at the end fails, instead of a null pointer
        // being used here.
        const auto* label = open.findChild<QLabel*>(QStringLiteral("lookInLabel"));
        const auto* buttons = open.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        if (label) lookIn = label->text();
        // When a folder is being chosen, Qt labels its standard Open button Choose, so the button
        // is looked up as Open but compared with k.choose.
        if (buttons && buttons->button(QDialogButtonBox::Open)) {
          choose = buttons->button(QDialogButtonBox::Open)->text();
        }
        if (buttons && buttons->button(QDialogButtonBox::Cancel)) {
          cancel = buttons->button(QDialogButtonBox::Cancel)->text();
        }
        open.reject();
      },
      &chooserSeen);
  QWidget owner;
  QtFolderChooser chooser;
  chooser.SetOwner(&owner);
  static_cast<void>(chooser.ChooseFolder(QStringLiteral("请选择文件夹 ")));
  // Done before the assertion below can leave the test. In the C case nothing was installed, and
  // the call just returns false.
  QCoreApplication::removeTranslator(&translator);

  ASSERT_TRUE(boxSeen && chooserSeen);
  EXPECT_EQ(ok, k.ok);
  EXPECT_EQ(lookIn, k.lookIn);
  EXPECT_EQ(choose, k.choose);
  EXPECT_EQ(cancel, k.cancel);
}

}  // namespace
}  // namespace picresize::testing
