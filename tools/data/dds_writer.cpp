/*
 * Writes DDS files. PutHeader fills a DdsHeader from the first level's size, the level count and
 * the format. Each level is then appended in order, either as 4×4 blocks compressed with stb_dxt
 * or as raw BGRA texels. EncodeDds writes a mip chain. EncodeDdsCubeMap writes one level per face
 * in kStoredFaceOrder, with the cube-map caps set. DdsLevelSize gives the bytes of one level and
 * also supplies the header's linear size.
 */
#include "tools/data/dds_writer.h"

#include <algorithm>
#include <cassert>

#include <stb/stb_dxt.h>

#include "formats/dds.h"

namespace {

// Values PutHeader needs; levels is the mip level count and decides the mipmap flags.
struct HeaderFields {
    int width, height, levels;
    DdsFormat format;
    bool cubeMap;
};

void PutHeader(Bytes& out, const HeaderFields& h) {
    // The mipmap count flag and the mipmap caps are set only when there is more than one level.
    const bool mipmapped = h.levels > 1;
    DdsHeader header;
    header.flags = kDdsFlagsCaps | kDdsFlagsHeight | kDdsFlagsWidth | kDdsFlagsPixelFormat | kDdsFlagsLinearSize |
                   (mipmapped ? kDdsFlagsMipMapCount : 0);
    header.height = static_cast<uint32_t>(h.height);
    header.width = static_cast<uint32_t>(h.width);
    // The reader takes this field as the byte size of level 0, also for
    // uncompressed files, where other writers store the row pitch.
    header.linearSize = static_cast<uint32_t>(DdsLevelSize(h.width, h.height, h.format));
    header.levels = static_cast<uint32_t>(h.levels);
    if (h.format == DdsFormat::Bgra) {
        header.pixelFlags = kDdsPixelRgb | kDdsPixelAlpha;
        header.rgbBits = 32;
        // The masks match the order PutLevel writes, blue, green, red, alpha, read as one
        // little-endian 32-bit value: red sits in bits 16 to 23 and alpha in the top byte.
        const uint32_t masks[4] = {0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000};
        for (int i = 0; i < 4; ++i) header.masks[i] = masks[i];
    } else {
        header.pixelFlags = kDdsPixelFourCC;
        header.fourCC = h.format == DdsFormat::Dxt1 ? FourCC("DXT1") : FourCC("DXT5");
    }
    // Complex is set for mip chains and for cube maps, even a cube map with a single level.
    header.caps = kDdsCapsTexture | (mipmapped || h.cubeMap ? kDdsCapsComplex : 0) | (mipmapped ? kDdsCapsMipMap : 0);
    header.caps2 = h.cubeMap ? kDdsCaps2CubeMapAllFaces : 0;
    uint8_t block[kDdsHeaderBytes];
    EncodeDdsHeader(header, block);
    out.insert(out.end(), block, block + kDdsHeaderBytes);
}

// stb_dxt may emit equal end points; a DXT1 block with c0 <= c1 is in the
// three-colour mode, where index 3 is transparent black under the RGBA
// variant of DXT1 that the viewer uploads. Point such texels at c0 instead.
void KeepDxt1Opaque(uint8_t* block) {
    // The end points are little-endian RGB565 values in the first four bytes; bytes 4 to 7 hold
    // sixteen 2-bit indices, four per byte, lowest bits first.
    uint32_t c0 = block[0] | block[1] << 8;
    uint32_t c1 = block[2] | block[3] << 8;
    if (c0 > c1) return;
    for (int i = 4; i < 8; ++i) {
        uint8_t bits = block[i];
        uint8_t fixed = 0;
        for (int k = 0; k < 8; k += 2) {
            uint8_t index = (bits >> k) & 3;
            // In three-colour mode index 0 selects c0, so index 3 becomes 0 while indices 1 and 2
            // keep their colours. For example, 0b11100100 becomes 0b00100100.
            fixed |= static_cast<uint8_t>((index == 3 ? 0 : index) << k);
        }
        block[i] = fixed;
    }
}

void PutCompressedLevel(Bytes& out, const Image& image, DdsFormat format) {
    bool alpha = format == DdsFormat::Dxt5;
    uint8_t source[16 * 4];
    uint8_t block[16];
    // Blocks run left to right, top block row first. A 6×6 image gives 2×2 blocks, with the right
    // and bottom blocks padded by repeating column 5 and row 5.
    for (int by = 0; by < image.height; by += 4)
        for (int bx = 0; bx < image.width; bx += 4) {
            // Levels smaller than a block repeat their edge texels.
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) {
                    const Rgba& t = image.At(std::min(bx + x, image.width - 1), std::min(by + y, image.height - 1));
                    uint8_t* s = &source[(y * 4 + x) * 4];
                    s[0] = t.r;
                    s[1] = t.g;
                    s[2] = t.b;
                    // DXT1 blocks are compressed with alpha forced to 255.
                    s[3] = alpha ? t.a : 255;
                }
            stb_compress_dxt_block(block, source, alpha ? 1 : 0, STB_DXT_HIGHQUAL);
            if (!alpha) KeepDxt1Opaque(block);
            // DXT1 blocks take 8 bytes and DXT5 blocks 16, matching DdsLevelSize.
            out.insert(out.end(), block, block + (alpha ? 16 : 8));
        }
}

void PutLevel(Bytes& out, const Image& image, DdsFormat format) {
    if (format != DdsFormat::Bgra) {
        PutCompressedLevel(out, image, format);
        return;
    }
    // Texels are written in stored order, four bytes each, with no row padding.
    for (const Rgba& t : image.texels) {
        PutU8(out, t.b);
        PutU8(out, t.g);
        PutU8(out, t.r);
        PutU8(out, t.a);
    }
}

}  // namespace

size_t DdsLevelSize(int width, int height, DdsFormat format) {
    if (format == DdsFormat::Bgra) return static_cast<size_t>(width) * height * 4;
    // Block counts round up. A 2×1 level still takes one block, which is 8 bytes in DXT1 and 16 in
    // DXT5. A 256×256 DXT1 level is 64×64 blocks, 32768 bytes.
    size_t blocks = static_cast<size_t>((width + 3) / 4) * ((height + 3) / 4);
    return blocks * (format == DdsFormat::Dxt1 ? 8 : 16);
}

Bytes EncodeDds(const std::vector<Image>& levels, DdsFormat format) {
    assert(!levels.empty());
    Bytes out;
    // Only level 0's size enters the header; the level count is the vector's size.
    PutHeader(out, {levels[0].width, levels[0].height, static_cast<int>(levels.size()), format, false});
    for (const Image& level : levels) PutLevel(out, level, format);
    return out;
}

Bytes EncodeDdsCubeMap(const CubeFaces& faces, DdsFormat format) {
    assert(format != DdsFormat::Bgra);
    Bytes out;
    // The level count is 1 and cubeMap is true, so one level per face is written.
    PutHeader(out, {faces[0].width, faces[0].height, 1, format, true});
    // Faces are indexed by CubeFace but written in kStoredFaceOrder. Each must match face 0's
    // size, which is the size the header records.
    for (CubeFace face : kStoredFaceOrder) {
        assert(faces[face].width == faces[0].width && faces[face].height == faces[0].height);
        PutLevel(out, faces[face], format);
    }
    return out;
}
