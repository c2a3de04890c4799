#include "platform/name_order.h"

#include <QChar>
#include <algorithm>
#include <cstdint>

namespace picresize {
namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Invalid bytes sort after every character; their own values keep them apart.
constexpr std::uint32_t kInvalidByteBase = 0x110000;

// The next character of `s` at `i`, case-folded, and `i` moved past it.
std::uint32_t NextFolded(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return (b0 >= 'A' && b0 <= 'Z') ? b0 + 32u : b0;
  }
  std::size_t length = 0;
  std::uint32_t cp = 0;
  std::uint32_t min = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, cp = b0 & 0x1Fu, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, cp = b0 & 0x0Fu, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, cp = b0 & 0x07u, min = 0x10000;
  }
  bool valid = length != 0 && i + length <= s.size();
  for (std::size_t k = 1; valid && k < length; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) valid = false;
    cp = (cp << 6) | (b & 0x3Fu);
  }
  // Overlong forms, surrogates and code points past U+10FFFF are not characters.
  if (valid && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) valid = false;
  if (!valid) {
    ++i;
    return kInvalidByteBase + b0;
  }
  i += length;
  return QChar::toCaseFolded(static_cast<char32_t>(cp));
}

// Compares the digit runs starting at `i` and `j` by value and moves both past them.
int CompareNumbers(std::string_view a, std::size_t& i, std::string_view b, std::size_t& j) {
  while (i < a.size() && a[i] == '0') ++i;
  while (j < b.size() && b[j] == '0') ++j;
  const std::size_t ai = i;
  const std::size_t bj = j;
  while (i < a.size() && IsDigit(static_cast<unsigned char>(a[i]))) ++i;
  while (j < b.size() && IsDigit(static_cast<unsigned char>(b[j]))) ++j;
  // Without leading zeros, the longer run is the larger number.
  if (i - ai != j - bj) return (i - ai) < (j - bj) ? -1 : 1;
  const int c = a.substr(ai, i - ai).compare(b.substr(bj, j - bj));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

int CompareNames(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[j]);
    if (IsDigit(ca) && IsDigit(cb)) {
      if (const int c = CompareNumbers(a, i, b, j); c != 0) return c;
      continue;
    }
    // A digit against any other character compares as that digit's own code, which places
    // every number between the characters below "0" and those above "9".
    const std::uint32_t fa = NextFolded(a, i);
    const std::uint32_t fb = NextFolded(b, j);
    if (fa != fb) return fa < fb ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void SortNames(std::vector<std::string>& names) {
  std::sort(names.begin(), names.end(),
            [](const std::string& x, const std::string& y) { return CompareNames(x, y) < 0; });
}

}  // namespace picresize
