// Names as the one-line text report shows them.
//
// A file name may hold a line feed, a carriage return, escape sequences for the terminal or
// bytes that are not UTF-8. Printed raw, such a name would split the report's line or act
// on the terminal. ShellQuoted() gives a name that holds none of those as it is, and
// otherwise quotes it as bash's ANSI-C quoting does (the form of GNU ls's shell-escape
// style): $'...' with \n, \t, \r, \\ and \' for those characters and \ooo (three octal
// digits) for every other control byte (C0, DEL, the C1 range U+0080 to U+009F, whose
// bytes are written one by one) and every byte that is not part of valid UTF-8. Pasted
// into bash, the quoted form is the name again. A name that itself begins with "$'" is
// quoted too, so that a printed name can never be mistaken for a quoted one. Pure
// function; any thread.
#pragma once

#include <string>
#include <string_view>

namespace picresize::cli {

std::string ShellQuoted(std::string_view name);

}  // namespace picresize::cli
