// Uncompressed true-colour TGA files as the viewer's reader takes them: an
// 18-byte header with no image ID and no colour map, then the pixels in
// blue-green-red(-alpha) order, bottom row first.
#pragma once

#include "tools/data/byte_buffer.h"
#include "tools/data/image.h"

// bitsPerPixel is 24 (alpha dropped) or 32.
Bytes EncodeTga(const Image& image, int bitsPerPixel);
