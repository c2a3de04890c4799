#include "cli/message_language.h"

#include <cstdlib>
#include <string_view>

namespace picresize::cli {
namespace {

bool IsSet(const char* value) { return value != nullptr && *value != '\0'; }

// "zh" alone or followed by its territory, codeset or modifier.
bool IsChinese(std::string_view locale) {
  if (locale.substr(0, 2) != "zh") return false;
  return locale.size() == 2 || locale[2] == '_' || locale[2] == '.' || locale[2] == '@';
}

}  // namespace

Language LanguageOf(const char* lcAll, const char* lcMessages, const char* lang) {
  const char* chosen = IsSet(lcAll) ? lcAll : IsSet(lcMessages) ? lcMessages : IsSet(lang) ? lang : "";
  return IsChinese(chosen) ? Language::kChinese : Language::kEnglish;
}

Language EnvironmentLanguage() {
  // Read before any thread exists (main); getenv is safe while nobody sets the environment.
  return LanguageOf(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

}  // namespace picresize::cli
