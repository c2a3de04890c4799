// The toolkit's own texts in the user's language: the buttons of the message boxes and the
// labels and buttons of the folder chooser come from Qt, which speaks English until it is
// given its translation for the desktop's locale. The window's own texts are written in
// Chinese and never pass through a translator. GUI thread, at start-up.
#pragma once

#include <QLocale>
#include <QTranslator>

namespace picresize::app {

// Loads Qt's own translation for `locale` (qtbase_*.qm, from where Qt keeps its
// translations) into `translator`. False when there is none for that locale: Qt's texts
// then stay English, which is no fault of the program.
bool LoadToolkitTranslation(QTranslator& translator, const QLocale& locale);

}  // namespace picresize::app
