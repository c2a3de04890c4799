// The settings check that every press of "处理图片" begins with.
//
// CheckSettings() reads the four texts and the list's entry count and either passes with
// the target width W (unrounded) and height H, or refuses with exactly one refusal to show.
// Beyond the sizes that give a picture at all, it refuses what the save type cannot write
// (a side above its own limit: the width or height message) and a target above 100,000,000
// pixels (a message of its own, tested after the height), so that no batch starts only to
// fail every entry. It changes nothing itself. Pure function; any thread.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "platform/failure.h"

namespace picresize::job {

// The most pixels a target may have: larger canvases would take gigabytes for one picture
// (kTooManyPixels names it).
inline constexpr std::int64_t kMaxTargetPixels = 100'000'000;

struct SettingsTexts {
  QString source;
  QString dest;
  QString width;
  QString height;
};

struct BatchSettings {
  double W = 0;        // kept unrounded
  std::int32_t H = 0;  // rounded half to even
};

// What the window shows as one message box, as a kind: each edge words it (the window in
// Chinese, picresize-batch in the user's language).
struct SettingsRefusal {
  Failure reason;       // its kind; for a folder, the path as the window's text shows it
  int style = 0;
  bool titled = true;   // under the window's prompt title; false: the application's own
};

using SettingsCheck = std::variant<BatchSettings, SettingsRefusal>;

// `saveType` is what the batch saves (".jpg", ".png", …).
SettingsCheck CheckSettings(const SettingsTexts& texts, std::int64_t listCount, std::string_view saveType);

}  // namespace picresize::job
