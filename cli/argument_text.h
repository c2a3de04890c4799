// Command-line arguments and file names as text, without losing a byte.
//
// A file name on Linux is bytes, not always valid UTF-8. ArgumentText() decodes UTF-8 and
// keeps each byte that is not part of a valid sequence as the lone surrogate U+DC80 + byte
// (a code point valid UTF-8 never encodes), so QCommandLineParser can work on the text and
// RawArgument() gives the exact bytes back. Pure functions; any thread.
#pragma once

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

namespace picresize::cli {

QString ArgumentText(std::string_view raw);
std::string RawArgument(const QString& text);

// The length of the valid UTF-8 sequence at the start of `bytes` (strict: no overlong
// forms, no surrogates, nothing above U+10FFFF), or 0 when it does not begin with one.
std::size_t Utf8SequenceLength(std::string_view bytes);

bool IsValidUtf8(std::string_view bytes);

}  // namespace picresize::cli
