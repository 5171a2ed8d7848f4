/*
 * Turns float colours into bytes and builds mipmap chains. HalveImage averages each 2×2 block, or
 * each 2×1 block once one axis is down to a single texel. MipChain keeps halving its own last
 * level.
 */
#include "tools/data/image.h"

#include <algorithm>
#include <cmath>

namespace {

// Clamping first makes out-of-range inputs saturate. 0.5 gives 127.5, which lround turns into 128.
uint8_t ToByte(float value) { return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

Rgba ToRgba(float r, float g, float b, float a) { return {ToByte(r), ToByte(g), ToByte(b), ToByte(a)}; }

Image HalveImage(const Image& image) {
    Image half(std::max(1, image.width / 2), std::max(1, image.height / 2));
    int stepX = image.width > 1 ? 2 : 1;
    int stepY = image.height > 1 ? 2 : 1;
    for (int y = 0; y < half.height; ++y)
        for (int x = 0; x < half.width; ++x) {
            uint32_t sum[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < stepY; ++dy)
                for (int dx = 0; dx < stepX; ++dx) {
                    const Rgba& t = image.At(x * stepX + dx, y * stepY + dy);
                    sum[0] += t.r;
                    sum[1] += t.g;
                    sum[2] += t.b;
                    sum[3] += t.a;
                }
            uint32_t count = static_cast<uint32_t>(stepX * stepY);
            Rgba& out = half.At(x, y);
            // Adding half the count rounds to nearest, with halves going up: four texels summing
            // to 10 give (10 + 2) / 4 = 3.
            out.r = static_cast<uint8_t>((sum[0] + count / 2) / count);
            out.g = static_cast<uint8_t>((sum[1] + count / 2) / count);
            out.b = static_cast<uint8_t>((sum[2] + count / 2) / count);
            out.a = static_cast<uint8_t>((sum[3] + count / 2) / count);
        }
    return half;
}

std::vector<Image> MipChain(const Image& image) {
    // A 4×2 image yields 4×2, 2×1 and 1×1, because the loop stops only when both sides are 1.
    std::vector<Image> chain{image};
    while (chain.back().width > 1 || chain.back().height > 1) chain.push_back(HalveImage(chain.back()));
    return chain;
}
