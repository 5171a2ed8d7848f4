/*
 * Runs every data-kit writer twice and requires identical, non-empty bytes, covering fonts,
 * heightmaps, painted textures in TGA and DDS, the sky cube map and synthesised sound. A second
 * test checks the animation atlas: consecutive frames must differ visibly, the last frame must
 * lead back to the first as an ordinary step, and the rows below the frames must stay transparent.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tools/data/data_kit.h"
#include "tools/data/dds_writer.h"
#include "tools/data/glf_font.h"
#include "tools/data/heightmap.h"
#include "tools/data/sky_texture.h"
#include "tools/data/sprite_textures.h"
#include "tools/data/terrain_textures.h"
#include "tools/data/tga_writer.h"
#include "tools/data/wav.h"

namespace {

Bytes Font() {
    GlfFont font;
    // A failed rasterisation yields empty bytes, which the non-empty check then reports.
    return RasteriseGlfFont(kDataKitFont, 10, font) ? EncodeGlf(font) : Bytes{};
}

TEST(Determinism, EveryWriterGivesTheSameBytesTwice) {
    // One small map is shared by reference by the base and blend map writers, so only the painting
    // and encoding are repeated.
    const Heightmap land = GenerateHeightmap(32);
    const std::pair<const char*, std::function<Bytes()>> writers[] = {
        {"font", Font},
        {"heightmap", [] { return EncodeRawHeightmap(GenerateHeightmap(64)); }},
        {"halved heightmap", [] { return EncodeRawHeightmap(HalveHeightmap(GenerateHeightmap(64))); }},
        {"base map", [&] { return EncodeTga(PaintBaseMap(land, 32), 32); }},
        {"blend map", [&] { return EncodeTga(PaintBlendMap(land, 32), 24); }},
        {"detail map", [] { return EncodeTga(PaintDetailMap(32), 24); }},
        {"water normals", [] { return EncodeDds({PaintWaterNormalMap(32)}, DdsFormat::Bgra); }},
        {"sky", [] { return EncodeDdsCubeMap(PaintSky(16), DdsFormat::Dxt1); }},
        {"console", [] { return EncodeDds(MipChain(PaintConsoleBackground(32)), DdsFormat::Dxt1); }},
        {"sphere", [] { return EncodeDds(MipChain(PaintSphereMarker(32)), DdsFormat::Dxt5); }},
        {"spark", [] { return EncodeTga(PaintSpark(16), 32); }},
        {"hum", [] { return EncodeWav(SynthesiseEngineHum(2000), 2000); }},
    };
    for (const auto& [name, write] : writers) {
        Bytes first = write();
        EXPECT_FALSE(first.empty()) << name;
        // The second call must give exactly the first call's bytes, so no writer may depend on
        // time or unseeded randomness.
        EXPECT_EQ(first, write()) << name;
    }
}

TEST(Determinism, AnimationFramesDifferAndLoop) {
    Image atlas = PaintAnimationAtlas();
    ASSERT_EQ(atlas.width, 128);
    ASSERT_EQ(atlas.height, 2048);
    // Sum of absolute red, green and blue differences over all pixels of two frames, stacked
    // vertically in the atlas.
    auto frameDifference = [&](int a, int b) {
        long sum = 0;
        for (int y = 0; y < kAnimationFrameHeight; ++y)
            for (int x = 0; x < kAnimationFrameWidth; ++x) {
                const Rgba& p = atlas.At(x, a * kAnimationFrameHeight + y);
                const Rgba& q = atlas.At(x, b * kAnimationFrameHeight + y);
                sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
            }
        return sum;
    };
    long step = frameDifference(0, 1);
    EXPECT_GT(step, 2000) << "consecutive frames visibly move";
    // Every step must be more than a third of the first step, so no frame repeats its predecessor.
    for (int f = 1; f < kAnimationFrames; ++f) EXPECT_GT(frameDifference(f - 1, f), step / 3) << "frame " << f;
    // The wrap from the last frame back to the first is an ordinary step.
    EXPECT_LT(frameDifference(kAnimationFrames - 1, 0), step * 2);
    // Below the last frame, the middle column must be fully transparent.
    for (int y = kAnimationFrames * kAnimationFrameHeight; y < atlas.height; ++y)
        EXPECT_EQ(atlas.At(64, y).a, 0) << "unused row " << y;
}

}  // namespace
