#include "tools/data/tga_writer.h"

#include <cassert>

Bytes EncodeTga(const Image& image, int bitsPerPixel, TgaTop top) {
    assert(bitsPerPixel == 24 || bitsPerPixel == 32);
    Bytes out;
    out.reserve(18 + image.texels.size() * (bitsPerPixel / 8));
    PutU8(out, 0);                              // no image ID
    PutU8(out, 0);                              // no colour map
    PutU8(out, 2);                              // uncompressed true colour
    for (int i = 0; i < 5; ++i) PutU8(out, 0);  // colour map fields
    PutU16(out, 0);                             // x origin
    PutU16(out, 0);                             // y origin
    PutU16(out, static_cast<uint32_t>(image.width));
    PutU16(out, static_cast<uint32_t>(image.height));
    PutU8(out, static_cast<uint32_t>(bitsPerPixel));
    // Alpha bit count and the origin bit (top-left when set). The viewer's
    // reader turns the stored rows back so that image row 0 lands at texture
    // coordinate t = 0.
    const uint32_t topLeftOrigin = top == TgaTop::LastRow ? 0x20 : 0;
    PutU8(out, (bitsPerPixel == 32 ? 8 : 0) | topLeftOrigin);
    for (int y = image.height - 1; y >= 0; --y)
        for (int x = 0; x < image.width; ++x) {
            const Rgba& t = image.At(x, y);
            PutU8(out, t.b);
            PutU8(out, t.g);
            PutU8(out, t.r);
            if (bitsPerPixel == 32) PutU8(out, t.a);
        }
    return out;
}
