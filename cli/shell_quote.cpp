/*
 * Decides in one pass whether a name needs quoting, and in a second pass writes the quoted form.
 * Both passes walk the name by UTF-8 sequence, with length 0 meaning a byte that belongs to no
 * valid sequence, so they must agree on what counts as a control.
 */
#include "cli/shell_quote.h"

#include <array>
#include <cstdio>

#include "cli/argument_text.h"

namespace picresize::cli {
namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// A C1 control (U+0080 to U+009F) is two bytes in UTF-8: 0xC2 then 0x80 to 0x9F.
bool IsC1(std::string_view sequence) {
  return sequence.size() == 2 && static_cast<unsigned char>(sequence[0]) == 0xC2 &&
         static_cast<unsigned char>(sequence[1]) <= 0x9F;
}

bool NeedsQuoting(std::string_view name) {
  if (name.substr(0, 2) == "$'") return true;
  while (!name.empty()) {
    const std::size_t n = Utf8SequenceLength(name);
    if (n == 0 || (n == 1 && IsControl(static_cast<unsigned char>(name[0]))) || IsC1(name.substr(0, n))) return true;
    name.remove_prefix(n);
  }
  return false;
}

void AppendOctal(std::string& out, unsigned char c) {
  // Room for the backslash, three digits and the NUL. The fixed width keeps a digit that follows
  // in the name apart: ESC then "1" becomes \0331.
  std::array<char, 5> digits{};
  std::snprintf(digits.data(), digits.size(), "\\%03o", c);
  out += digits.data();
}

}  // namespace

std::string ShellQuoted(std::string_view name) {
  if (!NeedsQuoting(name)) return std::string(name);
  std::string out = "$'";
  while (!name.empty()) {
    const std::size_t n = Utf8SequenceLength(name);
    const unsigned char c = static_cast<unsigned char>(name[0]);
    // Only one byte is consumed, so that a valid sequence right after it is still recognised.
    if (n == 0) {
      AppendOctal(out, c);
      name.remove_prefix(1);
      continue;
    }
    // Tested before the general multi-byte case, which would copy the control out raw. U+0085
    // becomes \302\205.
    if (IsC1(name.substr(0, n))) {
      AppendOctal(out, c);
      AppendOctal(out, static_cast<unsigned char>(name[1]));
    } else if (n > 1) {
      out.append(name.substr(0, n));
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '\'') {
      out += "\\'";
    } else if (IsControl(c)) {
      AppendOctal(out, c);
    } else {
      out += static_cast<char>(c);
    }
    name.remove_prefix(n);
  }
  out += '\'';
  return out;
}

}  // namespace picresize::cli
