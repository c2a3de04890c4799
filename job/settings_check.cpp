#include "job/settings_check.h"

#include <limits>

#include "imaging/limits.h"
#include "imaging/round_half_even.h"
#include "job/numeric_reading.h"
#include "platform/message_box.h"

namespace picresize::job {
SettingsCheck CheckSettings(const SettingsTexts& texts, std::int64_t listCount, std::string_view saveType) {
  const auto maxSide = static_cast<double>(imaging::MaxSavedSide(saveType));
  const std::optional<double> W = ReadNumber(texts.width);

  std::int32_t H = 0;
  if (const std::optional<double> h = ReadNumber(texts.height)) {
    const double rounded = imaging::RoundHalfEven(*h);
    if (rounded >= std::numeric_limits<std::int32_t>::min() &&
        rounded <= std::numeric_limits<std::int32_t>::max()) {
      H = static_cast<std::int32_t>(rounded);
    }
  }

  // Every test runs, and each failing one replaces the pending message: the last one wins.
  FailureKind pending = FailureKind::kNone;
  if (texts.source.isEmpty()) pending = FailureKind::kSelectSourceFolder;
  if (texts.dest.isEmpty()) pending = FailureKind::kSelectDestFolder;

  // The canvas is the width rounded half to even: below one pixel there is no picture.
  const double canvasWidth = W ? imaging::RoundHalfEven(*W) : 0;
  const bool widthOk = W && *W > 0 && !texts.width.isEmpty() && canvasWidth >= 1 &&
                       canvasWidth <= maxSide;
  if (!widthOk) pending = FailureKind::kEnterWidth;

  const bool heightOk = H > 0 && !texts.height.isEmpty() && H <= maxSide;
  if (!heightOk) pending = FailureKind::kEnterHeight;

  // The area only means something once both sides are usable; a bad side keeps its own
  // message.
  if (widthOk && heightOk && canvasWidth * H > static_cast<double>(kMaxTargetPixels)) pending = FailureKind::kTooManyPixels;

  if (pending != FailureKind::kNone) return SettingsRefusal{Failure(pending), kStyleInformation, true};
  if (listCount < 1) return SettingsRefusal{Failure(FailureKind::kNoPictures), kStyleOkOnly, false};
  return BatchSettings{*W, H};
}

}  // namespace picresize::job
