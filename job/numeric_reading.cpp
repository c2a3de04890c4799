#include "job/numeric_reading.h"

#include <charconv>
#include <string>
#include <system_error>

namespace picresize::job {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }

// The text without blanks, tabs and line feeds, as ASCII. It ends at the first character
// beyond ASCII: no such character can continue a number, so nothing after it matters.
std::string Compact(const QString& text) {
  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()));
  for (const QChar qc : text) {
    const char16_t c = qc.unicode();
    if (c == u' ' || c == u'\t' || c == u'\n') continue;
    if (c >= 0x80) break;
    out.push_back(static_cast<char>(c));
  }
  return out;
}

std::optional<double> ReadHex(const std::string& digits) {
  if (digits.empty()) return 0.0;
  double value = 0;
  // The hexadecimal form of from_chars reads a bare digit string as an exact binary
  // fraction with no exponent: the integer, rounded to nearest once.
  const auto [end, ec] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::hex);
  if (ec == std::errc::result_out_of_range) return std::nullopt;
  if (ec != std::errc() || end != digits.data() + digits.size()) return 0.0;
  return value;
}

// Octal digits rewritten as hexadecimal ones (three bits each, regrouped by four), so that
// both forms share one correctly rounded conversion.
std::string OctalToHex(const std::string& octal) {
  std::string bits;
  bits.reserve(octal.size() * 3 + 3);
  for (const char d : octal) {
    const int v = d - '0';
    bits.push_back((v & 4) ? '1' : '0');
    bits.push_back((v & 2) ? '1' : '0');
    bits.push_back((v & 1) ? '1' : '0');
  }
  bits.insert(0, (4 - bits.size() % 4) % 4, '0');
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bits.size() / 4);
  for (std::size_t i = 0; i < bits.size(); i += 4) {
    const int v = (bits[i] - '0') * 8 + (bits[i + 1] - '0') * 4 + (bits[i + 2] - '0') * 2 +
                  (bits[i + 3] - '0');
    hex.push_back(kHex[v]);
  }
  return hex;
}

// `length`, when given, receives how many characters the reading took.
std::optional<double> ReadAmpersandForm(const std::string& s, std::size_t* length = nullptr) {
  const bool hex = s[1] == 'H' || s[1] == 'h';
  std::size_t end = 2;
  while (end < s.size() && (hex ? IsHexDigit(s[end]) : IsOctalDigit(s[end]))) ++end;
  if (length) *length = end;
  const std::string digits = s.substr(2, end - 2);
  return ReadHex(hex ? digits : OctalToHex(digits));
}

// A decimal number out of the double range is either too big (a failure) or too small
// (zero). Which one follows from the decimal position of its first significant digit.
bool IsTooBig(const std::string& s, std::size_t intBegin, std::size_t intEnd,
              std::size_t fracBegin, std::size_t fracEnd, long long exponent) {
  std::size_t i = intBegin;
  while (i < intEnd && s[i] == '0') ++i;
  long long magnitude = 0;
  if (i < intEnd) {
    magnitude = static_cast<long long>(intEnd - i) - 1;
  } else {
    std::size_t f = fracBegin;
    while (f < fracEnd && s[f] == '0') ++f;
    if (f == fracEnd) return false;  // all zeros
    magnitude = -static_cast<long long>(f - fracBegin) - 1;
  }
  return magnitude + exponent >= 0;
}

std::optional<double> ReadDecimal(const std::string& s, std::size_t* length = nullptr) {
  if (length) *length = 0;
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  const std::size_t begin = i;
  const std::size_t intBegin = i;
  while (i < s.size() && IsDigit(s[i])) ++i;
  const std::size_t intEnd = i;
  std::size_t fracBegin = i;
  std::size_t fracEnd = i;
  if (i < s.size() && s[i] == '.') {
    ++i;
    fracBegin = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    fracEnd = i;
  }
  if (intEnd == intBegin && fracEnd == fracBegin) return 0.0;  // no digit: no number

  std::size_t end = i;
  long long exponent = 0;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
    std::size_t j = i + 1;
    bool expNegative = false;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) {
      expNegative = s[j] == '-';
      ++j;
    }
    if (j < s.size() && IsDigit(s[j])) {
      while (j < s.size() && IsDigit(s[j])) {
        // Saturates far beyond any double exponent, so a long exponent cannot overflow.
        if (exponent < 1'000'000'000) exponent = exponent * 10 + (s[j] - '0');
        ++j;
      }
      if (expNegative) exponent = -exponent;
      end = j;
    }
  }
  if (length) *length = end;

  double value = 0;
  // from_chars never consults the locale: the period is the decimal point everywhere.
  const auto [stop, ec] = std::from_chars(s.data() + begin, s.data() + end, value,
                                          std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    if (IsTooBig(s, intBegin, intEnd, fracBegin, fracEnd, exponent)) return std::nullopt;
    value = 0;
  } else if (ec != std::errc() || stop != s.data() + end) {
    return 0.0;  // not reached: the range was checked digit by digit above
  }
  return negative ? -value : value;
}

bool IsBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n'; }

}  // namespace

bool IsWholeNumber(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && IsBlank(text.at(begin))) ++begin;
  while (end > begin && IsBlank(text.at(end - 1))) --end;
  std::string s;
  s.reserve(static_cast<std::size_t>(end - begin));
  for (qsizetype i = begin; i < end; ++i) {
    const char16_t c = text.at(i).unicode();
    // An inner blank is one the reading would skip; nothing beyond ASCII continues a number.
    if (IsBlank(text.at(i)) || c >= 0x80) return false;
    s.push_back(static_cast<char>(c));
  }
  if (s.empty()) return true;  // nothing to stop at: the reading's 0, the check's to refuse
  std::size_t length = 0;
  if (s.size() >= 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h' || s[1] == 'O' || s[1] == 'o')) {
    ReadAmpersandForm(s, &length);
  } else {
    ReadDecimal(s, &length);
  }
  return length == s.size();
}

std::optional<double> ReadNumber(const QString& text) {
  const std::string s = Compact(text);
  if (s.size() >= 2 && s[0] == '&' &&
      (s[1] == 'H' || s[1] == 'h' || s[1] == 'O' || s[1] == 'o')) {
    return ReadAmpersandForm(s);
  }
  return ReadDecimal(s);
}

}  // namespace picresize::job
