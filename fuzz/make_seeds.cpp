// Writes small seed files for the fuzz targets with the data kit's own
// encoders: the kit's real files are too big to fuzz quickly.
//   quadscape-fuzz-seeds <directory>
// makes <directory>/tga, dds, font and heightmap.
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/data/byte_buffer.h"
#include "tools/data/dds_writer.h"
#include "tools/data/glf_font.h"
#include "tools/data/heightmap.h"
#include "tools/data/image.h"
#include "tools/data/tga_writer.h"

namespace {

// Alternates the two colours by the parity of x + y, so (0,0) takes the second and (1,0) the
// first; their alphas differ (0.5 and 1), so the alpha channel varies too.
Image Checker(int width, int height) {
    Image image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.At(x, y) = ((x + y) % 2) ? ToRgba(1, 0.5f, 0, 0.5f) : ToRgba(0, 0.2f, 1, 1);
    return image;
}

// A TGA of 8 or 16 bits: header, then grey (and alpha) bytes.
Bytes GreyTga(int width, int height, int bits) {
    // Builds the 18-byte header by hand: 12 zero bytes with image type 3 at byte 2, then width,
    // height, bits and a zero descriptor. Pixel bytes follow, for example 5 × 3 × 8 / 8 = 15 for
    // grey5x3 and 2 × 2 × 16 / 8 = 8 for greyalpha2x2.
    Bytes out(12, 0);
    out[2] = 3;
    PutU16(out, width);
    PutU16(out, height);
    PutU8(out, bits);
    PutU8(out, 0);
    for (int i = 0; i < width * height * bits / 8; ++i) PutU8(out, i * 37);
    return out;
}

// A 4 × 4 texture with one glyph per character from first to last. Each glyph's u starts at a
// quarter picked by c % 4, and its first value varies with c % 7. Each texel is two bytes, 255 and
// i * 16, so 16 texels give 32 bytes.
GlfFont TinyFont(int first, int last) {
    GlfFont font;
    font.width = 4;
    font.height = 4;
    font.firstChar = first;
    font.lastChar = last;
    for (int c = first; c <= last; ++c) {
        const float u = float(c % 4) / 4;
        font.glyphs.push_back({0.05f + 0.001f * (c % 7), 0.1f, u, 0, u + 0.25f, 1});
    }
    for (int i = 0; i < font.width * font.height; ++i) {
        font.texels.push_back(255);
        font.texels.push_back(uint8_t(i * 16));
    }
    return font;
}

// The heightmap target's input: the two size bytes pairs, then the file.
Bytes MapSeed(int mapExponent, int patchExponent, int samples) {
    // Each size is a pair of bytes: 0x80 | exponent, then 0. The heightmap target reads that pair
    // as 1 << exponent and ignores the second byte.
    Bytes out;
    PutU8(out, 0x80 | mapExponent);
    PutU8(out, 0);
    PutU8(out, 0x80 | patchExponent);
    PutU8(out, 0);
    const Heightmap map = GenerateHeightmap(1 << mapExponent);
    const Bytes raw = EncodeRawHeightmap(map);
    // A negative count keeps the whole encoded map; otherwise count × 2 bytes are kept, never more
    // than the file has, so MapSeed(6, 4, 1000) keeps at most 2000 bytes.
    const size_t bytes = samples < 0 ? raw.size() : size_t(samples) * 2;
    out.insert(out.end(), raw.begin(), raw.begin() + std::min(bytes, raw.size()));
    return out;
}

// Creates the folder on every call, so each write works on its own.
bool Write(const std::filesystem::path& folder, const char* name, const Bytes& bytes) {
    std::filesystem::create_directories(folder);
    return WriteFileBytes((folder / name).string(), bytes);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const auto tga = root / "tga", dds = root / "dds", font = root / "font", maps = root / "heightmap";
    // The && chain stops writing at the first failure, and the exit code then becomes 1.
    bool ok = Write(tga, "rgb4x4.tga", EncodeTga(Checker(4, 4), 24)) &&
              Write(tga, "rgba3x5.tga", EncodeTga(Checker(3, 5), 32)) && Write(tga, "grey5x3.tga", GreyTga(5, 3, 8)) &&
              Write(tga, "greyalpha2x2.tga", GreyTga(2, 2, 16));

    Bytes unknown = EncodeDds({Checker(4, 4)}, DdsFormat::Dxt1);
    // Byte 84 is the first byte of the DDS pixel format's four-character code; changing it to 'A'
    // gives the reader a format it does not know.
    unknown[84] = 'A';
    ok = ok && Write(dds, "dxt1_8x8_mips.dds", EncodeDds(MipChain(Checker(8, 8)), DdsFormat::Dxt1)) &&
         Write(dds, "dxt5_4x4.dds", EncodeDds({Checker(4, 4)}, DdsFormat::Dxt5)) &&
         Write(dds, "bgra_4x2_mips.dds", EncodeDds(MipChain(Checker(4, 2)), DdsFormat::Bgra)) &&
         Write(dds, "dxt1_cube.dds",
               EncodeDdsCubeMap(
                   {Checker(4, 4), Checker(4, 4), Checker(4, 4), Checker(4, 4), Checker(4, 4), Checker(4, 4)},
                   DdsFormat::Dxt1)) &&
         Write(dds, "unknown_format.dds", unknown);

    ok = ok && Write(font, "ascii.glf", EncodeGlf(TinyFont(32, 126))) &&
         Write(font, "all_bytes.glf", EncodeGlf(TinyFont(0, 255)));

    // Maps of 16, 32, 64 and 2 samples per side with patches of 4, 8, 16 and 2; the 64 map is cut
    // to at most 1000 samples.
    ok = ok && Write(maps, "map16_patch4.bin", MapSeed(4, 2, -1)) &&
         Write(maps, "map32_patch8.bin", MapSeed(5, 3, -1)) &&
         Write(maps, "map64_patch16_short.bin", MapSeed(6, 4, 1000)) &&
         Write(maps, "map2_patch2.bin", MapSeed(1, 1, -1));
    return ok ? 0 : 1;
}
