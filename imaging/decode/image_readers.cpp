/*
 * Caps, in mebibytes, what QImageReader may allocate per image; 0 would lift the cap.
 */
#include "imaging/decode/image_readers.h"

#include <QImageReader>

#include "imaging/limits.h"

namespace picresize::imaging {

void ConfigureImageReaders() { QImageReader::setAllocationLimit(kQtAllocationLimitMiB); }

}  // namespace picresize::imaging
