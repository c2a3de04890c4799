// ConfigureImageReaders: the process-wide settings of Qt's image readers that the loaders
// rely on (their allocation limit, imaging/limits.h).
//
// Qt keeps them in globals that every reader of the process reads without a lock, so they
// are set once at start-up, before any thread reads a picture: every main() calls this first
// (the window's and the command line's). Call it on the main thread, before any worker runs.
#pragma once

namespace picresize::imaging {

void ConfigureImageReaders();

}  // namespace picresize::imaging
