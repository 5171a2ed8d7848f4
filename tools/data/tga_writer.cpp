#include "tools/data/tga_writer.h"

#include <cassert>

#include "formats/tga.h"

Bytes EncodeTga(const Image& image, int bitsPerPixel, TgaTop top) {
    assert(bitsPerPixel == 24 || bitsPerPixel == 32);
    Bytes out;
    out.reserve(kTgaHeaderBytes + image.texels.size() * (bitsPerPixel / 8));
    TgaHeader header;
    header.width = static_cast<uint16_t>(image.width);
    header.height = static_cast<uint16_t>(image.height);
    header.bitsPerPixel = static_cast<uint8_t>(bitsPerPixel);
    // Alpha bit count and the origin bit. The viewer's reader turns the
    // stored rows back so that image row 0 lands at texture coordinate t = 0.
    header.descriptor =
        static_cast<uint8_t>((bitsPerPixel == 32 ? 8 : 0) | (top == TgaTop::LastRow ? kTgaTopLeftOrigin : 0));
    out.resize(kTgaHeaderBytes);
    EncodeTgaHeader(header, out.data());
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
