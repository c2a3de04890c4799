// libheif, opened when a HEIF or AVIF picture first needs it rather than when the program
// starts.
//
// libheif registers its codecs from a static constructor, and the HEVC decoder's
// registration builds its tables: 25 million instructions, 2 ms of every start of the
// program (4.4 of a run on one small JPEG), paid by each process of a run that GNU parallel
// or a Slurm array starts for a picture or two, HEIF or not. So nothing is linked with
// libheif: heif_library.cpp defines the libheif functions that imaging/ calls, each passing
// the call on to the library's own, which it opens with dlopen on first use. Any thread.
#pragma once

namespace picresize::imaging {

// Whether libheif is open, opening it on the first call: false when it or one of the
// functions used cannot be found (a broken installation). No libheif function other than
// heif_context_alloc, which then gives null, may be called when it is false.
bool HeifLibraryLoaded();

// The file name it is opened by, for the failure that its absence is.
inline constexpr const char* kHeifLibraryName = "libheif.so.1";

}  // namespace picresize::imaging
