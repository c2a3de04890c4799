// ReadNumber: the numeric reading of a size text.
//
// Blanks, tabs and line feeds are removed from the whole text; then an optional sign,
// digits with at most one period (whatever the locale) and an optional exponent, or "&H"
// / "&O" and a hexadecimal / octal integer. Reading stops at the first character that
// cannot continue the number; a text that does not begin with one reads as 0. Only a
// number beyond the range of a double fails (nullopt). Pure function; any thread.
//
// The details that the reading leaves open are settled so:
// - Only U+0020, U+0009 and U+000A are removed; a carriage return, like any other
//   character, stops the reading. Only ASCII digits count.
// - A decimal number needs a digit before or after its period ("5.", ".5"; "." alone is 0).
//   An "E" or "e" not followed by digits (after an optional sign) ends the number before it.
// - Numbers too small for a double (1e-400) read as 0: they are not beyond its range.
// - "&H" and "&O" (letters in either case) give the plain magnitude of their digits: no
//   sign, no wrap-around to negative numbers ("&HFFFFFFFF" is 4294967295). A size text is
//   no place for two's complement, and the magnitude makes an oversized value refused as
//   too big rather than read as some unrelated negative number. Digits past 53 bits are
//   rounded to the nearest double; past the double range the reading fails. "&H" without a
//   digit, or "&" followed by another letter, reads as 0. A sign before "&" ends the number.
#pragma once

#include <QString>
#include <optional>

namespace picresize::job {

std::optional<double> ReadNumber(const QString& text);

// Whether `text`, blanks (U+0020, U+0009, U+000A) at either end aside, is one number that
// the reading above takes whole: false when it would skip a blank inside ("1 000") or stop
// before the end ("1,000", "1_000", "50px", "abc", a character beyond ASCII). A text of
// blanks alone is whole (the reading's 0, for the settings check to refuse). For the command
// line, where "-W 1,000" must not quietly mean 1. Pure function; any thread.
bool IsWholeNumber(const QString& text);

}  // namespace picresize::job
