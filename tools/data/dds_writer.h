// DDS files as the viewer's reader takes them: the 128-byte header, then
// the levels of a 2D texture one after the other, or the six faces of a
// cube map in the order the reader assigns them.
#pragma once

#include <array>
#include <vector>

#include "formats/cube_map.h"
#include "tools/data/byte_buffer.h"
#include "tools/data/image.h"

enum class DdsFormat {
    Dxt1,  // opaque colour, 8 bytes per 4×4 block
    Dxt5,  // colour with smooth alpha, 16 bytes per block
    Bgra,  // uncompressed, 4 bytes per texel
};

// Indexed by CubeFace; stored in kStoredFaceOrder.
using CubeFaces = std::array<Image, 6>;

// levels[0] is the full image, each further level half the size of the one
// before (a chain from MipChain, or just one level).
Bytes EncodeDds(const std::vector<Image>& levels, DdsFormat format);

// Six square faces of one size, one level each (the reader uploads only level
// 0 of a cube map). Compressed formats only.
Bytes EncodeDdsCubeMap(const CubeFaces& faces, DdsFormat format);

// Bytes of one level in the file.
size_t DdsLevelSize(int width, int height, DdsFormat format);

constexpr size_t kDdsHeaderSize = 128;
