// Uncompressed true-colour TGA files as the viewer's reader takes them: an
// 18-byte header with no image ID and no colour map, then the pixels in
// blue-green-red(-alpha) order, the image's last row first.
#pragma once

#include "tools/data/byte_buffer.h"
#include "tools/data/image.h"

// Which image row is the top of the picture. The viewer's reader ignores the
// header's origin flag, so both store the rows alike; the flag only tells
// other programs which way up to show the file.
enum class TgaTop {
    FirstRow,  // the data kit's pictures: bottom-left origin
    LastRow,   // maps painted south first: top-left origin, north on top
};

// bitsPerPixel is 24 (alpha dropped) or 32.
Bytes EncodeTga(const Image& image, int bitsPerPixel, TgaTop top = TgaTop::FirstRow);
