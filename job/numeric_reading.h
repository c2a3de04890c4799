// ReadNumber: the numeric reading of a size text.
//
// Blanks, tabs and line feeds are removed from the whole text; then an optional sign,
// digits with at most one period (whatever the locale) and an optional exponent, or "&H"
// / "&O" and a hexadecimal / octal integer. Reading stops at the first character that
// cannot continue the number; a text that does not begin with one reads as 0. Only a
// number beyond the range of a double fails (nullopt). Pure function; any thread.
#pragma once

#include <QString>
#include <optional>

namespace picresize::job {

std::optional<double> ReadNumber(const QString& text);

}  // namespace picresize::job
