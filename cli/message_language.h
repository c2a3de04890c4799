// The language of picresize-batch's messages, from the locale's environment variables.
//
// As POSIX orders them for messages: LC_ALL, else LC_MESSAGES, else LANG, the first that is
// set and not empty. Chinese when that names a Chinese locale ("zh", "zh_CN.UTF-8",
// "zh_TW", "zh_CN.GB18030@…"), English otherwise: C, POSIX, en_*, any other language and
// nothing set at all. Only the name is read, never setlocale(): a server often has no
// zh_CN locale generated, and its user still reads Chinese. LANGUAGE is gettext's and is
// not read. The window does not ask: its texts are Chinese in every locale.
// Pure functions but EnvironmentLanguage(), which reads the environment; any thread.
#pragma once

#include "platform/failure_words.h"

namespace picresize::cli {

// Null or empty arguments count as not set.
Language LanguageOf(const char* lcAll, const char* lcMessages, const char* lang);

Language EnvironmentLanguage();

}  // namespace picresize::cli
