/*
 * Tests the TGA and DDS writers. The TGA test checks header fields and bottom-row-first storage in
 * blue, green, red, alpha order. The DDS tests check header fields and level sizes against what
 * the reader walks, compare compressed texels decoded by dxt_test::DecodeLevel with the source,
 * and check the order of cube faces. The last test lets ImageMagick identify every written file
 * and read one pixel back. Gradient supplies a source image whose red rises along x, green along
 * y, and whose alpha alternates in a checkerboard.
 */
#include <gtest/gtest.h>

#include "tests/tools/dxt_decoder.h"
#include "tests/tools/test_files.h"
#include "tools/data/dds_writer.h"
#include "tools/data/sprite_textures.h"
#include "tools/data/tga_writer.h"

namespace {

// std::max(1, size − 1) keeps a one-texel side from dividing by zero; for width 64, x = 63 gives
// red 255. Alpha is 255 where x + y is odd and 40 elsewhere.
Image Gradient(int width, int height) {
    Image image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.At(x, y) = Rgba{static_cast<uint8_t>(x * 255 / std::max(1, width - 1)),
                                  static_cast<uint8_t>(y * 255 / std::max(1, height - 1)), 90,
                                  static_cast<uint8_t>((x + y) % 2 ? 255 : 40)};
    return image;
}

TEST(TgaWriter, StoresBottomRowFirstInBlueGreenRedOrder) {
    Image image(2, 2);
    image.At(0, 0) = Rgba{10, 20, 30, 40};  // top row, texture coordinate t = 0
    image.At(1, 0) = Rgba{11, 21, 31, 41};
    image.At(0, 1) = Rgba{12, 22, 32, 42};
    image.At(1, 1) = Rgba{13, 23, 33, 43};
    for (int bits : {24, 32}) {
        Bytes file = EncodeTga(image, bits);
        int bpp = bits / 8;
        // An 18-byte header followed by four pixels of 3 or 4 bytes.
        ASSERT_EQ(file.size(), 18u + 4u * bpp);
        EXPECT_EQ(file[0], 0);  // no image ID: the reader does not skip one
        EXPECT_EQ(file[1], 0);  // no colour map
        EXPECT_EQ(file[2], 2);  // uncompressed true colour
        // Width and height are 16-bit fields at offsets 12 and 14.
        EXPECT_EQ(GetU16(file, 12), 2);
        EXPECT_EQ(GetU16(file, 14), 2);
        EXPECT_EQ(file[16], bits);
        EXPECT_EQ(file[17] & 0x20, 0) << "origin must be bottom-left";
        // First pixel in the file: the image's bottom-left texel.
        EXPECT_EQ(file[18], 32);
        EXPECT_EQ(file[19], 22);
        EXPECT_EQ(file[20], 12);
        // Last pixel: the top-right texel.
        EXPECT_EQ(file[18 + 3 * bpp], 31);
        EXPECT_EQ(file[18 + 3 * bpp + 2], 11);
        if (bits == 32) {
            EXPECT_EQ(file[18 + 3 * bpp + 3], 41);
        }
    }
}

// One writer case with the header values it must produce: fourCc 0 for uncompressed data, the
// level-zero byte size and the mip count.
struct DdsCase {
    int width, height;
    DdsFormat format;
    bool mipmapped;
    uint32_t fourCc;
    size_t levelZeroSize;
    int levels;
};

TEST(DdsWriter, HeaderAndLevelSizesMatchTheReader) {
    const uint32_t dxt1 = 0x31545844, dxt5 = 0x35545844;
    // 256×256 DXT1 is 64 · 64 blocks × 8 bytes = 32768, with 9 levels down to 1×1; 16×64 DXT5 is 4
    // · 16 blocks × 16 = 1024, with 7 levels because the longer side sets the chain; 32×16 BGRA is
    // 32 · 16 · 4 = 2048.
    const DdsCase cases[] = {
        {256, 256, DdsFormat::Dxt1, true, dxt1, 32768, 9}, {64, 64, DdsFormat::Dxt5, true, dxt5, 4096, 7},
        {16, 64, DdsFormat::Dxt5, true, dxt5, 1024, 7},    {128, 2048, DdsFormat::Dxt5, false, dxt5, 262144, 1},
        {32, 16, DdsFormat::Bgra, false, 0, 2048, 1},
    };
    for (const DdsCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::vector<Image> levels =
            c.mipmapped ? MipChain(Gradient(c.width, c.height)) : std::vector<Image>{Gradient(c.width, c.height)};
        Bytes file = EncodeDds(levels, c.format);
        ASSERT_GE(file.size(), kDdsHeaderSize);
        EXPECT_EQ(GetU32(file, 0), 0x20534444u);  // "DDS "
        EXPECT_EQ(GetU32(file, 4), 124u);
        EXPECT_EQ(GetU32(file, 12), static_cast<uint32_t>(c.height));
        EXPECT_EQ(GetU32(file, 16), static_cast<uint32_t>(c.width));
        // Offset 20 holds the byte size of level zero, 28 the mip count, 84 the fourCC and 112 the
        // cube-map flags.
        EXPECT_EQ(GetU32(file, 20), c.levelZeroSize);
        EXPECT_EQ(GetU32(file, 28), static_cast<uint32_t>(c.levels));
        EXPECT_EQ(GetU32(file, 84), c.fourCc);
        EXPECT_EQ(GetU32(file, 112), 0u) << "not a cube map";

        // The reader walks the levels with ((w + 3) / 4) · ((h + 3) / 4)
        // blocks each, halving down to 1; the file must hold exactly that.
        size_t expected = kDdsHeaderSize;
        int w = c.width, h = c.height;
        for (int level = 0; level < c.levels; ++level) {
            expected += c.format == DdsFormat::Bgra
                            ? static_cast<size_t>(w) * h * 4
                            : static_cast<size_t>((w + 3) / 4) * ((h + 3) / 4) * (c.format == DdsFormat::Dxt1 ? 8 : 16);
            // Sides stop at 1, so 16×64 runs 16, 8, 4, 2, 1, 1, 1 across while the height goes 64
            // down to 1.
            w = std::max(1, w / 2);
            h = std::max(1, h / 2);
        }
        EXPECT_EQ(file.size(), expected);
    }
}

TEST(DdsWriter, CompressedTexelsDecodeCloseToTheOriginal) {
    Image sphere = PaintSphereMarker(32);
    for (DdsFormat format : {DdsFormat::Dxt1, DdsFormat::Dxt5}) {
        Bytes file = EncodeDds({sphere}, format);
        bool dxt1 = format == DdsFormat::Dxt1;
        // A single level, so the compressed data for level zero starts right after the header.
        Image decoded = dxt_test::DecodeLevel(&file[kDdsHeaderSize], 32, 32, dxt1);
        int worst = 0;
        for (size_t i = 0; i < sphere.texels.size(); ++i) {
            // worst covers only red and green; alpha is checked per texel below.
            worst = std::max({worst, std::abs(sphere.texels[i].r - decoded.texels[i].r),
                              std::abs(sphere.texels[i].g - decoded.texels[i].g)});
            if (dxt1) {
                // A DXT1 texel with alpha 0 would mean the encoder chose the three-colour mode and
                // used index 3.
                EXPECT_EQ(decoded.texels[i].a, 255) << "DXT1 texel " << i << " became transparent";
            } else {
                EXPECT_NEAR(decoded.texels[i].a, sphere.texels[i].a, 20) << "texel " << i;
            }
        }
        EXPECT_LT(worst, 40);
    }
}

TEST(DdsWriter, Dxt1StaysOpaqueForFlatAndNoisyBlocks) {
    // Flat blocks tempt an encoder into equal end points, which select the
    // three-colour mode; the viewer uploads DXT1 with alpha.
    Image image(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            image.At(x, y) = y < 8 ? Rgba{7, 7, 7, 255}
                                   : Rgba{static_cast<uint8_t>(x * 13), static_cast<uint8_t>(x * 5 + y), 3, 255};
    Bytes file = EncodeDds({image}, DdsFormat::Dxt1);
    Image decoded = dxt_test::DecodeLevel(&file[kDdsHeaderSize], 16, 16, true);
    for (const Rgba& t : decoded.texels) EXPECT_EQ(t.a, 255);
}

TEST(DdsWriter, CubeMapStoresFacesInTheReadersOrder) {
    // The viewer gives stored face i to these targets in turn.
    const CubeFace readerOrder[6] = {NegativeX, PositiveZ, PositiveX, NegativeZ, NegativeY, PositiveY};
    CubeFaces faces;
    for (int f = 0; f < 6; ++f) {
        faces[static_cast<size_t>(f)] = Image(8, 8);
        for (Rgba& t : faces[static_cast<size_t>(f)].texels)
            t = Rgba{static_cast<uint8_t>(f * 40), static_cast<uint8_t>(255 - f * 40), 0, 255};
    }
    // Each face's red is f · 40, so the decoded red shows which source face was stored in each
    // slot.
    Bytes file = EncodeDdsCubeMap(faces, DdsFormat::Dxt1);
    uint32_t faceSize = GetU32(file, 20);
    // An 8×8 DXT1 face is 2 · 2 blocks × 8 bytes = 32.
    EXPECT_EQ(faceSize, 32u);
    EXPECT_NE(GetU32(file, 112), 0u);
    EXPECT_LE(GetU32(file, 28), 1u) << "the reader takes only level 0 of each face";
    ASSERT_EQ(file.size(), kDdsHeaderSize + 6 * faceSize);
    for (int i = 0; i < 6; ++i) {
        Image decoded = dxt_test::DecodeLevel(&file[kDdsHeaderSize + i * faceSize], 8, 8, true);
        // Stored slot i must hold the face whose enumerator is readerOrder[i], so its red is
        // readerOrder[i] · 40.
        EXPECT_NEAR(decoded.At(3, 3).r, readerOrder[i] * 40, 8) << "stored face " << i;
    }
}

TEST(ImageWriters, ImageMagickReadsWhatTheyWrite) {
    TempDir dir("writers");
    Image image = Gradient(64, 32);
    struct Case {
        const char* name;
        Bytes bytes;
        const char* expected;
    } cases[] = {
        {"a.tga", EncodeTga(image, 24), "64x32 TGA"},
        {"b.tga", EncodeTga(image, 32), "64x32 TGA"},
        {"c.dds", EncodeDds(MipChain(image), DdsFormat::Dxt1), "64x32 DDS"},
        {"d.dds", EncodeDds(MipChain(image), DdsFormat::Dxt5), "64x32 DDS"},
        {"e.dds", EncodeDds({image}, DdsFormat::Bgra), "64x32 DDS"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteFileBytes(dir.Path(c.name), c.bytes));
        EXPECT_EQ(tools_test::IdentifyImage(dir.Path(c.name)), c.expected) << c.name;
    }
    // The texel at the top-right of the picture is image row 0 (the file is
    // stored bottom row first, which ImageMagick turns upright on request).
    std::string pixel = tools_test::RunCommand("/usr/bin/convert '" + dir.Path("a.tga") +
                                               "' -auto-orient -format '%[pixel:p{63,0}]' info:");
    // Pixel (63, 0) of the 64×32 gradient has red 63 · 255 / 63 = 255, green 0 and blue 90.
    EXPECT_EQ(pixel, "srgb(255,0,90)");
}

}  // namespace
