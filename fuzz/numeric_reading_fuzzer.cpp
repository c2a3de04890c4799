// libFuzzer target for the numeric reading of the size texts and the settings check over it.
// The input is the width text, a zero byte and the height text (UTF-8; without a zero byte
// the height is "400"). A reading is a finite number or a failure; blanks never change it;
// a whole number stays whole between blanks and not with a unit after it; settings that
// pass give a canvas the stretch can make.
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <variant>

#include "imaging/picture_io.h"
#include "imaging/round_half_even.h"
#include "job/numeric_reading.h"
#include "job/settings_check.h"

namespace {

void CheckReading(const QString& text) {
  using picresize::job::ReadNumber;
  const std::optional<double> value = ReadNumber(text);
  if (value && !std::isfinite(*value)) __builtin_trap();
  QString compact = text;
  compact.remove(QLatin1Char(' ')).remove(QLatin1Char('\t')).remove(QLatin1Char('\n'));
  if (ReadNumber(compact) != value) __builtin_trap();
  // A whole number stays whole with blanks around it, and is one no more with a letter after.
  using picresize::job::IsWholeNumber;
  if (IsWholeNumber(text)) {
    if (!IsWholeNumber(QStringLiteral(" \t") + text + QStringLiteral("\n "))) __builtin_trap();
    if (IsWholeNumber(text + QStringLiteral("px"))) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace picresize;
  const char* begin = reinterpret_cast<const char*>(data);
  const char* end = begin + size;
  const char* split = std::find(begin, end, '\0');
  const QString width = QString::fromUtf8(begin, split - begin);
  const QString height = split == end ? QStringLiteral("400") : QString::fromUtf8(split + 1, end - split - 1);
  CheckReading(width);
  CheckReading(height);

  for (const auto& [type, side] : {std::pair{".jpg", 65500}, std::pair{".png", 65535}}) {
    const job::SettingsCheck check =
        job::CheckSettings({QStringLiteral("/a"), QStringLiteral("/b"), width, height}, 1, type);
    if (const auto* settings = std::get_if<job::BatchSettings>(&check)) {
      const int canvasWidth = imaging::CanvasWidth(settings->W);
      if (canvasWidth != imaging::RoundHalfEven(settings->W)) __builtin_trap();
      if (canvasWidth < 1 || canvasWidth > side || settings->H < 1 || settings->H > side) __builtin_trap();
      if (static_cast<double>(canvasWidth) * settings->H > 100'000'000) __builtin_trap();
    }
  }
  return 0;
}
