// What the toolkit's image readers showed for a file, the reference that the PNG, GIF and
// BMP readers keep to: Qt's decode as 8-bit RGBA, each pixel flattened onto white as the
// loaders did. Empty when Qt could not read it. Test code only.
#pragma once

#include "test_pictures.h"

namespace picresize::testing {

Picture ShownByTheToolkit(const Bytes& file, const char* format);

}  // namespace picresize::testing
