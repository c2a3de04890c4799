#include "job/settings_check.h"

#include <limits>

#include "imaging/limits.h"
#include "imaging/round_half_even.h"
#include "job/messages.h"
#include "job/numeric_reading.h"
#include "platform/message_box.h"

namespace picresize::job {
namespace {

// Larger canvases would take gigabytes for one picture (kMsgTooManyPixels names it).
constexpr double kMaxPixels = 100'000'000;

}  // namespace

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
  const QString* pending = nullptr;
  if (texts.source.isEmpty()) pending = &kMsgSelectSourceFolder;
  if (texts.dest.isEmpty()) pending = &kMsgSelectDestFolder;

  // The canvas is the width rounded half to even: below one pixel there is no picture.
  const double canvasWidth = W ? imaging::RoundHalfEven(*W) : 0;
  const bool widthOk = W && *W > 0 && !texts.width.isEmpty() && canvasWidth >= 1 &&
                       canvasWidth <= maxSide;
  if (!widthOk) pending = &kMsgEnterWidth;

  const bool heightOk = H > 0 && !texts.height.isEmpty() && H <= maxSide;
  if (!heightOk) pending = &kMsgEnterHeight;

  // The area only means something once both sides are usable; a bad side keeps its own
  // message.
  if (widthOk && heightOk && canvasWidth * H > kMaxPixels) pending = &kMsgTooManyPixels;

  if (pending) return SettingsRefusal{*pending, kStyleInformation, kMsgTitle};
  if (listCount < 1) return SettingsRefusal{kMsgNoPictures, kStyleOkOnly, std::nullopt};
  return BatchSettings{*W, H};
}

}  // namespace picresize::job
