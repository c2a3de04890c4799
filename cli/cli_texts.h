// The words of picresize-batch in the run's language: its help, usage errors, summary and
// progress line, and the language that the failures of the one table are worded in.
//
// The texts are written in English in the code, each marked for lupdate with
// QT_TRANSLATE_NOOP("picresize-batch", …); their Chinese is in
// cli/translations/picresize-batch_zh_CN.ts, built by lrelease into a .qm that is embedded
// as a Qt resource, so nothing depends on where the program is installed. The translator
// belongs to this object and is never installed on the application: the window shares no
// state with it and keeps its own Chinese texts. A text missing from the translation shows
// in English. Built on the main thread; const use from any thread.
#pragma once

#include <QString>
#include <QTranslator>
#include <memory>

#include "platform/failure_words.h"

namespace picresize::cli {

class CliTexts {
 public:
  explicit CliTexts(Language language);
  ~CliTexts();
  CliTexts(const CliTexts&) = delete;
  CliTexts& operator=(const CliTexts&) = delete;

  Language language() const { return language_; }
  bool chinese() const { return language_ == Language::kChinese; }

  // `source`: a text marked with QT_TRANSLATE_NOOP("picresize-batch", …).
  QString operator()(const char* source) const;

 private:
  Language language_;
  std::unique_ptr<QTranslator> translator_;  // null for English
};

}  // namespace picresize::cli
