#include "cli/cli_texts.h"

namespace picresize::cli {

CliTexts::CliTexts(Language language) : language_(language) {
  if (language_ != Language::kChinese) return;
  translator_ = std::make_unique<QTranslator>();
  // The resource is part of the program; a failed load leaves the English texts.
  if (!translator_->load(QStringLiteral(":/i18n/picresize-batch_zh_CN.qm"))) translator_.reset();
}

CliTexts::~CliTexts() = default;

QString CliTexts::operator()(const char* source) const {
  if (translator_) {
    QString text = translator_->translate("picresize-batch", source);
    if (!text.isEmpty()) return text;
  }
  return QString::fromUtf8(source);
}

}  // namespace picresize::cli
