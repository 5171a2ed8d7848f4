/*
 * Tests the sky cube map and the engine hum. LookUp picks the face and texel coordinates a
 * direction falls on, as OpenGL's cube-map lookup does. The first sky test decodes the encoded
 * cube file face by face in the reader's order, then compares texels for 400 directions with
 * SkyColour. The second checks that painted faces meet without seams and that up points up. The
 * hum test checks that the sound loops without a jump and is audible but not clipped, checks its
 * WAV header fields, and has sox read the file back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/tools/dxt_decoder.h"
#include "tests/tools/test_files.h"
#include "tools/data/sky_texture.h"
#include "tools/data/wav.h"

namespace {

// OpenGL's cube-map lookup: the face and texel a direction lands on.
struct Lookup {
    CubeFace face;
    float s, t;
};

// The axis with the largest magnitude picks the face, with ties going to x and then to y; s and t
// fall in 0..1, e.g. (1, 0, 0) gives PositiveX at s = t = 0.5.
Lookup LookUp(float x, float y, float z) {
    float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    if (ax >= ay && ax >= az)
        return x > 0 ? Lookup{PositiveX, (-z / ax + 1) / 2, (-y / ax + 1) / 2}
                     : Lookup{NegativeX, (z / ax + 1) / 2, (-y / ax + 1) / 2};
    if (ay >= az)
        return y > 0 ? Lookup{PositiveY, (x / ay + 1) / 2, (z / ay + 1) / 2}
                     : Lookup{NegativeY, (x / ay + 1) / 2, (-z / ay + 1) / 2};
    return z > 0 ? Lookup{PositiveZ, (x / az + 1) / 2, (-y / az + 1) / 2}
                 : Lookup{NegativeZ, (-x / az + 1) / 2, (-y / az + 1) / 2};
}

// Sum of absolute red, green and blue differences, 0..765.
int Difference(Rgba a, Rgba b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

TEST(Sky, FileLooksUpTheSkyOfEveryDirectionAsTheViewerAssignsFaces) {
    constexpr int kSize = 32;
    Bytes file = EncodeDdsCubeMap(PaintSky(kSize), DdsFormat::Dxt1);
    // Offset 20 gives one face's byte size; the faces lie one after another after the header.
    size_t faceBytes = GetU32(file, 20);
    // The viewer's reader: stored face i goes to these targets in turn.
    const CubeFace readerOrder[6] = {NegativeX, PositiveZ, PositiveX, NegativeZ, NegativeY, PositiveY};
    CubeFaces uploaded;
    for (int i = 0; i < 6; ++i)
        uploaded[readerOrder[i]] = dxt_test::DecodeLevel(&file[kDdsHeaderSize + i * faceBytes], kSize, kSize, true);

    int worst = 0;
    for (int k = 0; k < 400; ++k) {
        // The sine of the elevation runs evenly from −1 to 1 while the azimuth advances by a fixed
        // step each k, spreading the 400 directions over the sphere.
        float a = k * 2.39996f, e = std::asin(2.0f * (k + 0.5f) / 400 - 1.0f);
        float x = std::cos(e) * std::cos(a), y = std::sin(e), z = std::cos(e) * std::sin(a);
        Lookup l = LookUp(x, y, z);
        // Clamping keeps s = 1.0 from addressing texel kSize.
        int s = std::min(kSize - 1, static_cast<int>(l.s * kSize)),
            t = std::min(kSize - 1, static_cast<int>(l.t * kSize));
        Rgba texel = uploaded[l.face].At(s, t);
        worst = std::max(
            worst, Difference(texel, SkyColour(CubeTexelDirection(l.face, (s + 0.5f) / kSize, (t + 0.5f) / kSize))));
    }
    EXPECT_LT(worst, 60);
}

TEST(Sky, FacesMeetWithoutSeamsAndUpIsUp) {
    constexpr int kSize = 64;
    CubeFaces faces = PaintSky(kSize);
    // Across every face edge, the colour changes no more than it does
    // between neighbouring texels inside a face: a face stored turned or
    // mirrored would put unrelated parts of the sky side by side.
    long across = 0, inside = 0;
    for (int f = 0; f < 6; ++f)
        for (int i = 0; i < kSize; ++i) {
            // Each row gives an edge texel's s, t and the one-texel step that leaves the face:
            // top, bottom, left, right.
            const int edges[4][4] = {{i, 0, 0, -1}, {i, kSize - 1, 0, 1}, {0, i, -1, 0}, {kSize - 1, i, 1, 0}};
            for (const auto& e : edges) {
                const Image& face = faces[static_cast<size_t>(f)];
                // The direction one texel beyond the edge, found on the neighbouring face.
                Direction beyond = CubeTexelDirection(static_cast<CubeFace>(f), (e[0] + 0.5f + e[2]) / kSize,
                                                      (e[1] + 0.5f + e[3]) / kSize);
                Lookup l = LookUp(beyond.x, beyond.y, beyond.z);
                // A step past the edge must leave the face; landing on the same face would mean
                // the edge geometry is wrong.
                ASSERT_NE(l.face, f);
                int bs = std::min(kSize - 1, static_cast<int>(l.s * kSize)),
                    bt = std::min(kSize - 1, static_cast<int>(l.t * kSize));
                across += Difference(face.At(e[0], e[1]), faces[l.face].At(bs, bt));
                // inside compares the same texel with its neighbour one step inward, the normal
                // texel-to-texel change.
                inside += Difference(face.At(e[0], e[1]), face.At(e[0] - e[2], e[1] - e[3]));
            }
        }
    // The added 6 · 4 · kSize allows one unit per edge comparison for rounding in lookup and
    // painting.
    EXPECT_LT(across, inside * 2 + 6 * 4 * kSize);
    // First row of a side face looks up, last row looks down: the zenith is
    // a deeper blue than the haze below the horizon.
    const Image& north = faces[PositiveZ];
    EXPECT_LT(north.At(kSize / 2, 0).r + 40, north.At(kSize / 2, kSize - 1).r);
    // The centre of the top face must be bluer, with less red, than the centre of the bottom face.
    EXPECT_LT(faces[PositiveY].At(kSize / 2, kSize / 2).r + 40, faces[NegativeY].At(kSize / 2, kSize / 2).r);
}

TEST(EngineHum, LoopsWithoutAClickAndHasAHeaderSoxReads) {
    std::vector<int16_t> samples = SynthesiseEngineHum(kHumSampleRate);
    // Asking for kHumSampleRate samples gives exactly one second.
    ASSERT_EQ(samples.size(), static_cast<size_t>(kHumSampleRate));
    int largestStep = 0, peak = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        largestStep = std::max(largestStep, std::abs(samples[i] - samples[i - 1]));
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    }
    EXPECT_GT(peak, 8000) << "audible";
    EXPECT_LT(peak, 32767) << "not clipped";
    // Looping joins the last sample to the first, so that step may not exceed the largest step
    // inside.
    EXPECT_LE(std::abs(samples.front() - samples.back()), largestStep) << "the wrap is no bigger a step than any other";

    Bytes file = EncodeWav(samples, kHumSampleRate);
    // A 44-byte header, then two bytes per sample.
    ASSERT_EQ(file.size(), 44u + samples.size() * 2);
    EXPECT_EQ(GetU32(file, 0), 0x46464952u);  // "RIFF"
    EXPECT_EQ(GetU16(file, 20), 1);           // PCM
    EXPECT_EQ(GetU16(file, 22), 1);           // mono
    EXPECT_EQ(GetU32(file, 24), static_cast<uint32_t>(kHumSampleRate));
    EXPECT_EQ(GetU16(file, 34), 16);
    // The data chunk size at offset 40 counts bytes, not samples.
    EXPECT_EQ(GetU32(file, 40), samples.size() * 2);

    TempDir dir("wav");
    ASSERT_TRUE(WriteFileBytes(dir.Path("idle.wav"), file));
    EXPECT_EQ(tools_test::RunCommand("sox --i -r '" + dir.Path("idle.wav") + "'"), "22050\n");
    // With one second of sound, sox's sample count equals the rate.
    EXPECT_EQ(tools_test::RunCommand("sox --i -s '" + dir.Path("idle.wav") + "'"), "22050\n");
    EXPECT_EQ(tools_test::RunCommand("sox --i -b '" + dir.Path("idle.wav") + "'"), "16\n");
}

}  // namespace
