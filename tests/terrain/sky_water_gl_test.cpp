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

// Land on the globe: the sky, sea and limb drawn for the main camera in a
// frame anchored off the coast of Africa, with a uniform day sky and calm
// water (a flat normal map).
class GlobeSkyTest : public SkyWaterTest {
protected:
    void SetUp() override {
        SkyWaterTest::SetUp();
        Build(64, 16, [](int, int) { return 10.0f; });
        terrain->Look().skyCubeMap = DaySky();
        terrain->Look().normalMap = SolidTexture({128, 128, 255, 255});
    }

    static GLuint DaySky() {
        static const GLuint sky = CubeTexture({kDay});
        return sky;
    }

    // Clears to magenta and draws the surroundings as the terrain pass does.
    void DrawGlobe() {
        glClearColor(1, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        MainCamera().ApplyView();
        const ViewFrustum view = MainCamera().Frustum();
        DrawSurroundings(terrain->Look(), view, GlobeViewOf(&frame, view), WaterAround(view), true, meshes);
        EXPECT_EQ(RenderState::BaselineMismatches(), "");
    }

    static constexpr Rgba kDay{135, 190, 250, 255};
    const EarthFrame frame = FrameAt(5, 0);
    GlobeMeshes meshes;
};

int Brightness(Rgba c) { return c.r + c.g + c.b; }

TEST_F(GlobeSkyTest, FromOrbitTheSeaIsADiscRingedByTheLimbInADarkSky) {
    // 400 km up, looking straight down with a wide lens: the whole globe,
    // its limb (of a ball of 6378 km) at 128 tan(asin(6378 / 6778)) / tan(75)
    // = 95 pixels from the middle.
    MainCamera().SetProjection(kViewSize, kViewSize, 150, 1000, 2e7);
    LookDown(0, 400e3, 0);
    DrawGlobe();
    const int middle = kViewSize / 2;
    const Rgba sea = Center();
    EXPECT_GT(sea.b, sea.r + 30);
    EXPECT_GT(Brightness(sea), 100);
    // Space: the corners near black, a twentieth of the day sky at most.
    int space = 0;
    for (Rgba corner : {ReadPixel(2, 2), ReadPixel(253, 2), ReadPixel(2, 253), ReadPixel(253, 253)}) {
        EXPECT_LE(std::max({corner.r, corner.g, corner.b}), kDay.b / 20);
        space = std::max(space, Brightness(corner));
    }
    // Out from the middle in eight directions: sea, brightest where the
    // disc ends, then the glow outside it fading into the dark.
    for (int direction = 0; direction < 8; ++direction) {
        const double angle = direction * 3.14159265 / 4;
        std::vector<int> out;
        for (int r = 0; r < 126; ++r) {
            out.push_back(Brightness(ReadPixel(middle + int(std::lround(r * std::cos(angle))),
                                               middle + int(std::lround(r * std::sin(angle))))));
        }
        const int at = int(std::max_element(out.begin(), out.end()) - out.begin());
        EXPECT_NEAR(at, 95, 5) << "direction " << direction;
        EXPECT_GT(out[at], Brightness(sea) + 200) << "direction " << direction;
        EXPECT_GT(out[at + 5], 4 * space) << "direction " << direction;
        EXPECT_GT(out[at + 5], out[at + 15] + 20) << "direction " << direction;
    }
}

TEST_F(GlobeSkyTest, FromNearTheGroundTheSeaMeetsTheSkyBelowTheLevel) {
    // Looking north and level, the horizon dips by acos(R / (R + height)).
    MainCamera().SetProjection(kViewSize, kViewSize, 45, 1, 1e6);
    const int middle = kViewSize / 2;
    const double focal = middle / std::tan(22.5 * 3.14159265 / 180), radius = 6378e3;
    for (float height : {100.0f, 10e3f}) {
        MainCamera().Init(0, height, 0);
        DrawGlobe();
        const std::vector<Rgba> pixels = ReadFrame();
        auto rowIsSky = [&](int y) {
            return std::all_of(&pixels[y * kViewSize], &pixels[(y + 1) * kViewSize],
                               [](Rgba p) { return SameColor(p, kDay); });
        };
        // At the horizon the water mirrors the sky at a grazing angle;
        // lower down its own colour shows.
        auto rowIsWater = [&](int y, int tolerance) {
            return std::none_of(&pixels[y * kViewSize], &pixels[(y + 1) * kViewSize],
                                [&](Rgba p) { return SameColor(p, kDay, tolerance) || SameColor(p, kMagenta, 12); });
        };
        int horizon = kViewSize - 1;  // the highest row that is not sky: the middle column's
        while (horizon >= 0 && rowIsSky(horizon)) --horizon;
        const double dip = focal * std::tan(std::acos(radius / (radius + height)));
        EXPECT_NEAR(horizon, middle - dip, 1.5) << height;
        // The horizon bends down toward the sides, by 8% of the dip at the edges.
        const int water = horizon - 1 - int(0.08 * dip);
        for (int y = 0; y <= water; ++y)
            ASSERT_TRUE(rowIsWater(y, y < horizon - 20 ? 12 : 0)) << height << " row " << y;
    }
}

TEST_F(GlobeSkyTest, HazeThinsIntoSpaceAndComesBackAfter) {
    glFogf(GL_FOG_DENSITY, 0.3f);
    auto density = [] {
        float d = 0;
        glGetFloatv(GL_FOG_DENSITY, &d);
        return d;
    };
    struct Case {
        const EarthFrame* frame;
        float height, inside;
    } cases[] = {{&frame, 100, 0.3f}, {&frame, 400e3, 0}, {nullptr, 400e3, 0.3f}};
    for (const Case& c : cases) {
        MainCamera().Init(0, c.height, 0);
        {
            const HazeByHeight haze(GlobeViewOf(c.frame, MainCamera().Frustum()));
            EXPECT_FLOAT_EQ(density(), c.inside) << c.height;
        }
        EXPECT_EQ(density(), 0.3f) << c.height;
    }
}

}  // namespace
