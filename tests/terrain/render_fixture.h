// For the terrain drawing tests: the current terrain built from a height
// function and drawn through the real pass in the test context, with the
// programs of data/, the camera and the fixed state of start-up, and
// test-made textures.
#pragma once
#include <unistd.h>
#include <climits>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "app/camera.h"
#include "resources/material_manager.h"
#include "resources/render_state.h"
#include "terrain/terrain.h"
#include "tests/support/gl_fixture.h"
#include <GL/glu.h>  // after GLEW

constexpr int kViewSize = 256;  // the shared test window
// A frame's time in the drawing tests: what blends in over time does so
// over as many frames as at 30 frames a second.
constexpr double kTestFrameSeconds = 1.0 / 30;
// Clear colour and sky colour of the tests: nothing else draws it.
constexpr Rgba kMagenta{255, 0, 255, 255};

inline bool SameColor(Rgba a, Rgba b, int tolerance = 0) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Path of a file of the source tree.
inline std::string SourcePath(const char* relative) {
    std::string header = __FILE__;
    return header.substr(0, header.rfind("tests/terrain/")) + relative;
}

using HeightFunction = std::function<float(int column, int row)>;  // world units

// Textures made here live as long as the process: deleting one could hand
// its name to a later texture while the material manager still records it
// as bound.
inline GLuint SolidTexture(Rgba c) {
    static std::map<uint32_t, GLuint> made;
    const uint32_t key = c.r | c.g << 8 | c.b << 16 | uint32_t(c.a) << 24;
    if (made.count(key)) return made[key];
    GLuint texture;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const unsigned char texel[4] = {c.r, c.g, c.b, c.a};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, MaterialManager::GetState().unitTable[0]);
    return made[key] = texture;
}

// Cube map with one colour per face, in the order +x, -x, +y, -y, +z, -z.
inline GLuint CubeTexture(const std::vector<Rgba>& faces) {
    GLuint texture;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, texture);
    for (int f = 0; f < 6; ++f) {
        const Rgba c = faces[faces.size() == 6 ? f : 0];
        std::vector<unsigned char> texels;
        for (int i = 0; i < 16; ++i) texels.insert(texels.end(), {c.r, c.g, c.b, c.a});
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + f, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     texels.data());
    }
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, 0);
    return texture;
}

inline GLuint MagentaSky() {
    static const GLuint sky = CubeTexture({kMagenta});
    return sky;
}

class TerrainDrawTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // The terrain loads its programs from the working directory.
        ASSERT_NE(getcwd(oldDirectory_, sizeof oldDirectory_), nullptr);
        ASSERT_EQ(chdir(SourcePath("data").c_str()), 0);
        glViewport(0, 0, kViewSize, kViewSize);
        RenderState::SetBaseline();
        settings = TerrainSettings();
        glFogf(GL_FOG_DENSITY, 0.0f);
        TerrainDebug() = TerrainDebugView();
        MainCamera().Init(0, 0, 0);
        MainCamera().SetProjection(kViewSize, kViewSize, 45, 0.5f, 5000);
    }

    void TearDown() override {
        ReleaseCurrentTerrain();
        terrain = nullptr;
        glFogf(GL_FOG_DENSITY, 0.0f);
        TerrainDebug() = TerrainDebugView();
        ASSERT_EQ(chdir(oldDirectory_), 0);
    }

    // A new current terrain with the test's settings and no map.
    Terrain& Make() {
        ReleaseCurrentTerrain();
        terrain = &CurrentTerrainOrNew(settings);
        return *terrain;
    }

    // A built terrain whose sky is the magenta of the clear colour.
    Terrain& Build(int mapSize, int patchSize, const HeightFunction& height) {
        Make();
        EXPECT_TRUE(terrain->Reset(mapSize, patchSize, MainCamera().farDistance));
        for (int row = 0; row <= mapSize; ++row)
            for (int column = 0; column <= mapSize; ++column) {
                const float raw = height(column, row) * 512.0f;
                const uint16_t sample = uint16_t(raw < 0 ? 0 : raw > 65535 ? 65535 : raw);
                terrain->Map().heightmap[row * (mapSize + 1) + column] = sample;
            }
        terrain->Build();
        EXPECT_TRUE(terrain->HasMap());
        terrain->Look().skyCubeMap = MagentaSky();
        return *terrain;
    }

    // Camera at (x, y, z) looking straight down, screen up along +z.
    static void LookDown(float x, float y, float z) {
        MainCamera().Init(x, y, z);
        MainCamera().Rotate(90, 1, 0, 0, false);
    }

    // Clears to magenta, applies the view, culls (a frame of frameSeconds
    // after the last) unless the visible list was made by the test, draws
    // the terrain; returns Render's result. The pass must hand back the
    // render state it found: the frame's baseline unless the test changed it.
    int DrawFrame(bool cull = true, double frameSeconds = kTestFrameSeconds) {
        glClearColor(1, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        MainCamera().ApplyView();
        if (cull) terrain->Cull(MainCamera().Frustum(), frameSeconds);
        const std::string before = RenderState::BaselineMismatches();
        const int triangles = terrain->Render(MainCamera().Frustum(), TerrainDebug());
        EXPECT_EQ(RenderState::BaselineMismatches(), before);
        return triangles;
    }

    static std::vector<Rgba> ReadFrame() {
        std::vector<Rgba> pixels(kViewSize * kViewSize);
        glReadPixels(0, 0, kViewSize, kViewSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    static Rgba Center() { return ReadPixel(kViewSize / 2, kViewSize / 2); }

    // Taken by the terrains made from here on.
    TerrainSettings settings;
    Terrain* terrain = nullptr;  // the current terrain

private:
    char oldDirectory_[PATH_MAX];
};
