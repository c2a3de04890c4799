#include "app/toolkit_translation.h"

#include <QLibraryInfo>
#include <QString>

namespace picresize::app {
namespace {

bool LoadQtBase(QTranslator& translator, const QLocale& locale) {
  // Tries each of the locale's languages in turn, most specific first (zh_CN, then zh).
  return translator.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

}  // namespace

bool LoadToolkitTranslation(QTranslator& translator, const QLocale& locale) {
  if (LoadQtBase(translator, locale)) return true;
  // Qt's Chinese comes as one file per script, named for one country each (zh_CN, zh_TW),
  // so Singapore or Hong Kong find nothing by their own name: they take their script's.
  if (locale.language() != QLocale::Chinese) return false;
  const bool traditional = locale.script() == QLocale::TraditionalChineseScript;
  return LoadQtBase(translator,
                    traditional ? QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript,
                                          QLocale::Taiwan)
                                : QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript,
                                          QLocale::China));
}

}  // namespace picresize::app
