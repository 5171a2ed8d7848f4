// The terrain's surroundings: the cube-map sky that is the frame's
// background, and the blended water plane over the valleys. Both are steps
// of Terrain::Render and count two triangles each.
#pragma once

#include "base/view_frustum.h"
#include "formats/scene.h"
#include "terrain/look.h"

// Screen-filling quad at the middle depth of the view's frustum,
// textured by viewing direction. Drawn after the land, at the far end of
// the depth range: it shades only the pixels no land covers. Needs vertex
// and fragment programs off; leaves the cube-map enable on for the water.
void DrawSky(const TerrainLook& look, const ViewFrustum& view);

// Where the water plane lies: a square around a centre.
struct WaterPlane {
    float centerX, centerZ, reach;
    // Streamed land's sea floor meets the plane at the shore and may lie on
    // it: the water is then drawn to win the depth test (below). The resident
    // map's lies under it, and its water is drawn as it lies.
    bool onSeaFloor = false;
};
// Around the resident map: as far as the start-up far plane sees.
constexpr WaterPlane kMapWater{0, 0, kFarDistance};
// Around the camera, as far as the view sees: for land larger than that.
WaterPlane WaterAround(const ViewFrustum& view);

// Water on a sea floor is drawn nearer than it lies by this share of its
// depth's change across a pixel and this many of the depth buffer's steps:
// the sea floor meets the plane at the shore and may lie on it (sea at 0 m),
// and the water in front wins the depth test there at any distance, however
// flat the view.
constexpr float kWaterDepthSlopes = 0.25f, kWaterDepthSteps = 4;

// Horizontal quad at kWaterLevel over the plane's square, blended with the
// water programs, which get the eye's position; vertex programs must
// already be enabled.
void DrawWater(const TerrainLook& look, Vector3 eye, const WaterPlane& plane);
