#include "bench/flight/land_flight.h"

#include <GL/glew.h>
#include <algorithm>
#include <string>

#include "app/app_state.h"
#include "app/camera.h"
#include "app/config.h"
#include "app/land_markers.h"
#include "app/shell.h"
#include "bench/flight/clocks.h"
#include "formats/scene.h"
#include "resources/material_manager.h"
#include "terrain/sky_water.h"
#include "terrain/terrain.h"

namespace {

constexpr float kFlightMetresPerMs = 1000.0f / 3600.0f;  // 1000 km/h
constexpr float kFlightHeight = 100.0f;                  // metres above the ground (or the water)
constexpr double kSettleLimitMs = 60000;
constexpr int kFloorFrames = 30;

// The flight's pose: the start view's heading and tilt, kFlightHeight above
// the ground under (x, z).
void PlaceOverGround(float x, float z) {
    Camera& camera = MainCamera();
    const float ground = std::max(CurrentTerrain()->HeightAt(x, z, 1), kWaterLevel);
    camera.world.m[12] = x;
    camera.world.m[13] = ground + kFlightHeight;
    camera.world.m[14] = z;
    camera.UpdatePlanes();
}

// Frames at the start pose until land shows, then until the view wants
// nothing more.
void WaitForLand(double startMs, double openStartMs, LandRun& run) {
    for (int frame = 1;; ++frame) {
        // Where the camera is: on the globe the frame follows it, and its
        // coordinates with it.
        const Vector3 pose = MainCamera().Position();
        PlaceOverGround(pose.x, pose.z);
        const FrameSample sample = MeasuredFrame();
        const double now = WallMs();
        if (run.firstFrames == 0 && sample.land.nodesDrawn > 0) {
            run.firstFrames = frame;
            run.firstFromStartMs = now - startMs;
            run.firstFromOpenMs = now - openStartMs;
        }
        if (run.firstFrames > 0 && sample.land.settled) {
            run.settledFrames = frame;
            run.settledMs = now - openStartMs;
            return;
        }
        if (now - openStartMs > kSettleLimitMs) return;
    }
}

// Straight ahead (north) from the start pose, moving as far each frame as
// the last frame took at the flight's speed, as the viewer moves: each step
// from where the camera is, so that on the globe, whose frame follows the
// camera, it flies on along the Earth.
Column FlyStraight(int frames, int shotFrame, LandRun& run) {
    Column column{"land", {}};
    double flown = 0, lastFrameMs = 0;
    for (int frame = 0; frame < frames; ++frame) {
        const float step = kFlightMetresPerMs * float(lastFrameMs);
        const Vector3 at = MainCamera().Position();
        PlaceOverGround(at.x, at.z + step);
        flown += step;
        column.frames.push_back(MeasuredFrame());
        lastFrameMs = column.frames.back().wallMs;
        if (frame == shotFrame) SaveShot("land-" + std::to_string(run.width) + "-" + std::to_string(frame) + ".ppm");
    }
    run.kilometres = flown / 1000.0;
    return column;
}

// A quad over the whole picture in clip space.
void DrawFullScreenQuad() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    static const float kCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    glBegin(GL_QUADS);
    for (const auto& corner : kCorners) {
        // Some fog, as on land at middle distance.
        glTexCoord1f(0.5f);
        glVertex2f(corner[0], corner[1]);
    }
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

// Every pixel through the land's fragment program: a node's surface under the fog.
void LandProgramPass(const TerrainLook& look, GLuint surface) {
    MaterialManager::BindTexture(surface, 0);
    MaterialManager::BindFragmentProgram(look.landFragmentProgram);
    DrawFullScreenQuad();
    MaterialManager::DisableFragmentProgram();
    MaterialManager::DisableTexture2D();
}

double TextureMegabytes(const StreamedLand& land) {
    double bytes = 0;
    for (const auto& entry : land.Nodes()) bytes += 4.0 * entry.second.textureSide * entry.second.textureSide;
    return bytes / (1 << 20);
}

void SkyPass(const TerrainLook& look) {
    DrawSky(look, MainCamera().Frustum(), 1);
    MaterialManager::Disable(MaterialManager::Capability::CubeMap);
}

template <typename Pass>
std::vector<double> TimePass(Pass pass) {
    std::vector<double> times;
    for (int frame = 0; frame < kFloorFrames; ++frame) {
        const double start = WallMs();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        pass();
        glFinish();
        times.push_back(WallMs() - start);
    }
    return times;
}

}  // namespace

bool FlyOverLand(const LandOptions& land, double startMs, int frames, float pixelError, int shotFrame, LandRun& run) {
    run.path = land.path;
    run.draped = !land.imagePath.empty();
    const double openStart = WallMs();
    Terrain& terrain = CurrentTerrainOrNew(TerrainSettingsFromConfig());
    const StreamedLand* streamed = terrain.OpenLand(land);
    FinishLandStart(streamed != nullptr);
    if (!streamed) return false;
    SetLandMarkers(streamed->Source());
    run.openMs = WallMs() - openStart;
    if (pixelError > 0) terrain.Controls().landPixelError = pixelError;
    run.pixelError = terrain.Controls().landPixelError;
    PlaceCameraOverLand();
    const LandLayout& layout = streamed->Layout();
    run.width = layout.width;
    run.height = layout.height;
    run.levels = layout.levels;
    NameVertexProgram(terrain.Look().landVertexProgram, "land");
    NameVertexProgram(terrain.Look().waterVertexProgram, "water");
    SetTerrainProgram(terrain.Look().landVertexProgram);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    run.pixels = viewport[2] * viewport[3];

    WaitForLand(startMs, openStart, run);
    run.flight = FlyStraight(frames, shotFrame, run);
    run.textureMb = TextureMegabytes(*streamed);
    run.loadAverage = LoadAverage();
    const GLuint surface = streamed->Nodes().begin()->second.texture;
    run.landFloorMs = TimePass([&] { LandProgramPass(terrain.Look(), surface); });
    run.skyFloorMs = TimePass([&] { SkyPass(terrain.Look()); });
    run.peakMb = ProcessMegabytes("VmHWM:");
    return true;
}
