// The terrain's surroundings: the cube-map sky that is the frame's
// background, and the blended water plane over the valleys, steps of
// Terrain::Render that count two triangles each. Land on the globe has,
// instead of the plane, a sea on the ellipsoid out to the horizon; its sky
// darkens as the eye climbs into space, where the atmosphere's limb rings
// the globe, and its haze thins (the geometry is terrain/globe_surroundings.h).
#pragma once

#include <vector>
#include "base/earth.h"
#include "base/view_frustum.h"
#include "formats/scene.h"
#include "terrain/globe_surroundings.h"
#include "terrain/look.h"

// Screen-filling quad at the middle depth of the view's frustum,
// textured by viewing direction, its colour scaled by `brightness`. Drawn
// after the land, at the far end of the depth range: it shades only the
// pixels no land covers. Needs vertex and fragment programs off; leaves the
// cube-map enable on for the water.
void DrawSky(const TerrainLook& look, const ViewFrustum& view, float brightness);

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

// Where the view's eye is on the Earth for land on the globe, and how the air
// looks from there; flat land has no frame, and the air of the ground.
struct GlobeView {
    const EarthFrame* frame = nullptr;
    Vec3d eye;          // ECEF
    double height = 0;  // above the ellipsoid
    AirLook air;
};
GlobeView GlobeViewOf(const EarthFrame* frame, const ViewFrustum& view);

// The fog's density thinned by the globe's haze while it lives, as it was
// after; flat land's fog is left alone.
class HazeByHeight {
public:
    explicit HazeByHeight(const GlobeView& globe);
    ~HazeByHeight();
    HazeByHeight(const HazeByHeight&) = delete;
    HazeByHeight& operator=(const HazeByHeight&) = delete;

private:
    bool thinned_ = false;
    float density_ = 0;
};

// The globe's sea and limb as last drawn: their storage, kept from frame to frame.
struct GlobeMeshes {
    struct Vertex {
        float position[3];  // relative to the eye, in the frame's axes
        // The sea's texture coordinates: the ripples (s, t) and the
        // surface's slope (r, q - 1), as data/water.vsh reads them; the
        // limb's colour.
        float data[4];
    };
    std::vector<Vec3d> points;
    std::vector<Vertex> sea, limb;
    std::vector<uint32_t> seaIndices, limbIndices;
};

// The sky, then the water plane (flat) or the sea (globe) when asked, then
// the limb (globe); returns the indices drawn, three per triangle. Vertex
// and fragment programs must be off and the attribute arrays too; leaves
// them off and the cube map off.
int DrawSurroundings(const TerrainLook& look, const ViewFrustum& view, const GlobeView& globe, const WaterPlane& water,
                     bool drawWater, GlobeMeshes& meshes);
