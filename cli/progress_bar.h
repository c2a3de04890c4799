// The progress line that a batch shows on a terminal.
//
// "  37/120 [=======>        ]  12.3 张/秒  剩余 0:07" (in English "12.3/s  0:07 left"): entries done of those this run
// handles, a bar, the rate so far and the time left at that rate ("--" until one entry is
// done). It fits `columns` terminal cells (a Chinese character takes two); the bar shrinks
// first and goes when there is no room for it. Pure function; any thread.
#pragma once

#include <cstddef>
#include <string>

#include "cli/cli_texts.h"

namespace picresize::cli {

std::string ProgressLine(std::size_t done, std::size_t total, double elapsedSeconds, int columns,
                         const CliTexts& texts);

// "0:07", "12:34", "1:02:03".
std::string Duration(double seconds);

// The cells `utf8` takes on a terminal: two for CJK and full-width characters, one else.
int TerminalWidth(const std::string& utf8);

}  // namespace picresize::cli
