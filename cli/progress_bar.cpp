/*
 * Builds the one-line progress text and measures it in terminal cells, not bytes, since translated
 * words may hold wide characters. ProgressLine() writes the count, rate and time left first,
 * measures them with TerminalWidth(), and gives Bar() what remains of the columns, up to 50 cells.
 */
#include "cli/progress_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cli/argument_text.h"

namespace picresize::cli {
namespace {

// Cells a bar needs at least to say anything: the brackets and a few steps.
constexpr int kShortestBar = 10;

// Takes the payload bits of the lead byte, then six from each further byte: E5 BC A0 gives 0x5,
// 0x17C, then 0x5F20. `n` must not exceed the bytes present. A stray byte with n = 1 is returned
// as its own value, below every wide range, so it counts one cell.
char32_t Decode(std::string_view bytes, std::size_t n) {
  const auto b = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(bytes[i])); };
  if (n == 1) return b(0);
  char32_t c = b(0) & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
  for (std::size_t i = 1; i < n; ++i) c = (c << 6) | (b(i) & 0x3F);
  return c;
}

bool Wide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// `cells` includes both brackets. For 37 of 120 in 22 cells, 20 are inside and 6.17 rounds down to
// 6 '=', then '>' and 13 blanks. An empty total shows a full bar, and the clamp keeps done > total
// inside the brackets.
std::string Bar(std::size_t done, std::size_t total, int cells) {
  const int inside = cells - 2;
  const double part = total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
  const int full = std::clamp(static_cast<int>(std::floor(part * inside)), 0, inside);
  std::string bar = "[";
  bar.append(static_cast<std::size_t>(full), '=');
  if (full < inside) {
    bar += '>';
    bar.append(static_cast<std::size_t>(inside - full - 1), ' ');
  }
  bar += ']';
  return bar;
}

}  // namespace

int TerminalWidth(const std::string& utf8) {
  int cells = 0;
  std::string_view rest = utf8;
  while (!rest.empty()) {
    // A length of 0 marks a byte that is not valid UTF-8; taking it as 1 keeps the loop moving.
    const std::size_t n = std::max<std::size_t>(1, Utf8SequenceLength(rest));
    cells += Wide(Decode(rest, n)) ? 2 : 1;
    rest.remove_prefix(std::min(n, rest.size()));
  }
  return cells;
}

std::string Duration(double seconds) {
  // Rounded before the split into fields, so 59.6 seconds reads "1:00" and not "0:60".
  const long total = std::lround(std::max(0.0, seconds));
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  }
  return text;
}

std::string ProgressLine(std::size_t done, std::size_t total, double elapsedSeconds, int columns,
                         const CliTexts& texts) {
  const std::string count = std::to_string(done) + "/" + std::to_string(total);
  QString rateText = QStringLiteral("--");
  QString leftText = QStringLiteral("--");
  if (done > 0 && elapsedSeconds > 0) {
    const double perSecond = static_cast<double>(done) / elapsedSeconds;
    rateText = QString::number(perSecond, 'f', 1);
    // The min keeps the unsigned subtraction from wrapping when done exceeds total.
    leftText = QString::fromStdString(Duration(static_cast<double>(total - std::min(done, total)) / perSecond));
  }
  const std::string rate = texts(QT_TRANSLATE_NOOP("picresize-batch", "%1/s")).arg(rateText).toStdString();
  const std::string left = texts(QT_TRANSLATE_NOOP("picresize-batch", "%1 left")).arg(leftText).toStdString();
  const std::string tail = "  " + rate + "  " + left;
  // The 1 is the blank between count and bar. With "37/120" (6 cells) and "  12.3/s  0:07 left"
  // (19), fixed is 26, so 80 columns leave room for 53 and the bar takes 50.
  const int fixed = TerminalWidth(count) + TerminalWidth(tail) + 1;
  // One cell stays free: a line that fills the last column makes some terminals wrap.
  const int room = columns - 1 - fixed;
  if (room < kShortestBar) return TerminalWidth(count + tail) < columns ? count + tail : count;
  return count + " " + Bar(done, total, std::min(room, 50)) + tail;
}

}  // namespace picresize::cli
