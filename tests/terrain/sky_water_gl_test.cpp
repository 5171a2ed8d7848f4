#include <algorithm>
#include "terrain/sky_water.h"
#include "tests/terrain/render_fixture.h"

namespace {

const Rgba kFaces[6] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                        {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 255, 255, 255}};
enum Face { PlusX, MinusX, PlusY, MinusY, PlusZ, MinusZ };

class SkyWaterTest : public TerrainDrawTest {
protected:
    static GLuint FaceColourSky() {
        static const GLuint sky = CubeTexture(std::vector<Rgba>(kFaces, kFaces + 6));
        return sky;
    }

    static int CountPixels(Rgba color, int tolerance = 0) {
        const std::vector<Rgba> pixels = ReadFrame();
        return int(std::count_if(pixels.begin(), pixels.end(), [&](Rgba p) { return SameColor(p, color, tolerance); }));
    }
};

TEST_F(SkyWaterTest, SkyFillsAnEmptyViewByViewingDirection) {
    Build(64, 16, [](int, int) { return 10.0f; });
    terrain->Controls().drawWater = false;
    terrain->Look().skyCubeMap = FaceColourSky();
    struct Case {
        const char* name;
        float angle, x, y;  // turn of the camera about its own axis (x, y, 0)
        Face centre;
    };
    const Case cases[] = {
        {"forward", 0, 0, 1, PlusZ}, {"left", -90, 0, 1, MinusX}, {"right", 90, 0, 1, PlusX},
        {"back", 180, 0, 1, MinusZ}, {"up", -90, 1, 0, PlusY},    {"down", 90, 1, 0, MinusY},
    };
    for (const Case& c : cases) {
        // High above the map, so no patch is in view.
        MainCamera().Init(2000, 500, 2000);
        MainCamera().Rotate(c.angle, c.x, c.y, 0, false);
        DrawFrame(false);
        EXPECT_TRUE(SameColor(Center(), kFaces[c.centre])) << c.name;
        // A 45 degree view looks into one face only: every pixel is that face.
        EXPECT_EQ(CountPixels(kFaces[c.centre]), kViewSize * kViewSize) << c.name;
    }
}

TEST_F(SkyWaterTest, SkyIsDrawnWithoutItsTextureToo) {
    Build(64, 16, [](int, int) { return 10.0f; });
    terrain->Controls().drawWater = false;
    terrain->Look().skyCubeMap = 0;
    // A colour left current by an earlier drawer does not tint the sky.
    SetColor(0.2f, 0.3f, 0.4f, 1);
    MainCamera().Init(0, 300, 0);
    MainCamera().Rotate(-30, 1, 0, 0, false);
    DrawFrame(false);
    EXPECT_EQ(CountPixels({255, 255, 255, 255}), kViewSize * kViewSize);
}

TEST_F(SkyWaterTest, SkyFollowsTheMainCameraFromAnOutsideView) {
    Build(64, 16, [](int, int) { return 10.0f; });
    terrain->Controls().drawWater = false;
    terrain->Look().skyCubeMap = FaceColourSky();
    MainCamera().Init(0, 100, 0);
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Seen from far behind the main camera, the sky quad is a rectangle
    // across its frustum: the middle of the picture, not the edges.
    glLoadIdentity();
    glTranslatef(0, -100, 1500);
    terrain->Render(MainCamera().Frustum(), TerrainDebug());
    EXPECT_TRUE(SameColor(Center(), kFaces[PlusZ]));
    EXPECT_TRUE(SameColor(ReadPixel(2, 2), kMagenta));
}

// Left half of the map at height 0, under the water; right half at 20.
float Shore(int column, int) { return column < 32 ? 0.0f : 20.0f; }

TEST_F(SkyWaterTest, WaterIsBlendedOverGroundBelowItsLevelOnly) {
    Build(64, 16, Shore);
    LookDown(0, 70, 0);
    const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255};
    terrain->Look().blendMap = SolidTexture({255, 0, 0, 255});  // base map only
    const int lowX = kViewSize / 4, highX = 3 * kViewSize / 4, y = kViewSize / 2;
    auto draw = [&](Rgba base, bool water) {
        terrain->Look().baseMap = SolidTexture(base);
        terrain->Controls().drawWater = water;
        DrawFrame();
        return std::make_pair(ReadPixel(lowX, y), ReadPixel(highX, y));
    };
    const auto dryRed = draw(red, false), wetRed = draw(red, true), wetGreen = draw(green, true);
    EXPECT_TRUE(SameColor(dryRed.first, red));
    // Over the low ground the water changes the colour, and the ground
    // still shows through it.
    EXPECT_FALSE(SameColor(wetRed.first, red, 10));
    EXPECT_FALSE(SameColor(wetRed.first, wetGreen.first, 10));
    EXPECT_GT(wetRed.first.r, wetGreen.first.r);
    EXPECT_LT(wetRed.first.g, wetGreen.first.g);
    // The ground above the water is untouched.
    EXPECT_TRUE(SameColor(wetRed.second, red));
    EXPECT_TRUE(SameColor(wetGreen.second, green));
    terrain->Look().baseMap = terrain->Look().blendMap = 0;
}

TEST_F(SkyWaterTest, WaterIsSeenFromBelowAndReachesFarBeyondTheMap) {
    Build(64, 16, [](int, int) { return 0.0f; });
    terrain->Look().skyCubeMap = FaceColourSky();
    // Under the surface looking up: the plane's back is not culled.
    MainCamera().Init(0, 4, 0);
    MainCamera().Rotate(-90, 1, 0, 0, false);
    terrain->Controls().drawWater = false;
    DrawFrame(false);
    EXPECT_EQ(CountPixels(kFaces[PlusY]), kViewSize * kViewSize);
    terrain->Controls().drawWater = true;
    DrawFrame(false);
    EXPECT_EQ(CountPixels(kFaces[PlusY], 8), 0);

    // 3000 units away from a 64 map, looking down: still water.
    terrain->Look().skyCubeMap = MagentaSky();
    LookDown(3000, 40, -3000);
    DrawFrame(false);
    EXPECT_EQ(CountPixels(kMagenta, 8), 0);
    terrain->Controls().drawWater = false;
    DrawFrame(false);
    EXPECT_EQ(CountPixels(kMagenta), kViewSize * kViewSize);
}

}  // namespace
