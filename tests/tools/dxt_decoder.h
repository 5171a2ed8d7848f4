// A small DXT1/DXT5 block decoder for reading generated DDS files back in
// tests, written from the S3TC block layout.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/data/image.h"

namespace dxt_test {

inline void DecodeEndpoint(uint16_t c, int rgb[3]) {
    rgb[0] = ((c >> 11) & 31) * 255 / 31;
    rgb[1] = ((c >> 5) & 63) * 255 / 63;
    rgb[2] = (c & 31) * 255 / 31;
}

// Decodes the colour half of a block (8 bytes) into 16 texels; DXT1 blocks
// with c0 <= c1 use the three-colour mode whose index 3 is transparent.
inline void DecodeColourBlock(const uint8_t* block, bool dxt1, Rgba out[16]) {
    uint16_t c0 = static_cast<uint16_t>(block[0] | block[1] << 8);
    uint16_t c1 = static_cast<uint16_t>(block[2] | block[3] << 8);
    int p[4][4];
    DecodeEndpoint(c0, p[0]);
    DecodeEndpoint(c1, p[1]);
    bool fourColours = !dxt1 || c0 > c1;
    for (int k = 0; k < 3; ++k) {
        if (fourColours) {
            p[2][k] = (2 * p[0][k] + p[1][k]) / 3;
            p[3][k] = (p[0][k] + 2 * p[1][k]) / 3;
        } else {
            p[2][k] = (p[0][k] + p[1][k]) / 2;
            p[3][k] = 0;
        }
    }
    uint32_t bits = static_cast<uint32_t>(block[4] | block[5] << 8 | block[6] << 16 | block[7] << 24);
    for (int i = 0; i < 16; ++i) {
        int index = (bits >> (2 * i)) & 3;
        bool transparent = dxt1 && !fourColours && index == 3;
        out[i] = Rgba{static_cast<uint8_t>(p[index][0]), static_cast<uint8_t>(p[index][1]),
                      static_cast<uint8_t>(p[index][2]), static_cast<uint8_t>(transparent ? 0 : 255)};
    }
}

inline void DecodeAlphaBlock(const uint8_t* block, Rgba texels[16]) {
    int a[8];
    a[0] = block[0];
    a[1] = block[1];
    for (int i = 2; i < 8; ++i)
        a[i] = a[0] > a[1] ? ((8 - i) * a[0] + (i - 1) * a[1]) / 7
                           : (i < 6 ? ((6 - i) * a[0] + (i - 1) * a[1]) / 5 : (i == 6 ? 0 : 255));
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) texels[i].a = static_cast<uint8_t>(a[(bits >> (3 * i)) & 7]);
}

// Decodes one level of width × height texels starting at data.
inline Image DecodeLevel(const uint8_t* data, int width, int height, bool dxt1) {
    Image image(width, height);
    int blockBytes = dxt1 ? 8 : 16;
    for (int by = 0; by < (height + 3) / 4; ++by)
        for (int bx = 0; bx < (width + 3) / 4; ++bx) {
            const uint8_t* block = data + (static_cast<size_t>(by) * ((width + 3) / 4) + bx) * blockBytes;
            Rgba texels[16];
            DecodeColourBlock(dxt1 ? block : block + 8, dxt1, texels);
            if (!dxt1) DecodeAlphaBlock(block, texels);
            for (int i = 0; i < 16; ++i) {
                int x = bx * 4 + i % 4, y = by * 4 + i / 4;
                if (x < width && y < height) image.At(x, y) = texels[i];
            }
        }
    return image;
}

}  // namespace dxt_test
