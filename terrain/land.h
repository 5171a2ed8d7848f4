// Land: the one face every kind of ground the terrain shows has towards the
// frame. The resident map (terrain/resident_land.h) and streamed land
// (terrain/streamed_land.h) are its two kinds; the terrain holds one of
// them, chosen when land is opened or a map is built, and the frame,
// the shell and the console ask the face alone. What differs between the
// kinds is a virtual method here; what they share (the look, the sky and
// water, the view test) stays in records and free functions of its own.
#pragma once
#include <cstddef>
#include "base/view_frustum.h"
#include "terrain/lod.h"
#include "terrain/look.h"
#include "terrain/sky_water.h"

struct LandSource;
struct EarthFrame;

// Debug views switched by console commands and read by the drawing.
struct TerrainDebugView {
    bool boundingBoxes = false;
    bool quadtree = false;
    bool wireframe = false;
};

// What the console and the benchmarks change at run time; it survives rebuilds.
struct TerrainControls {
    LodRules lod;
    bool drawWater = true;
    // Each patch with its own origin, attribute pointer and one draw per
    // range, as drivers without base-vertex draws need (and the flight
    // benchmark's baseline); otherwise one draw per chunk.
    bool drawPatchByPatch = false;
    // Streamed land's error on screen, in pixels ("tersetthreshold" while
    // land is current).
    float landPixelError = 2.0f;
};

// A land's figures of its last frame, for the overlay and the benchmarks;
// zero for land that has none to tell.
struct LandFrameStats {
    int nodesDrawn = 0, triangles = 0, drawCalls = 0, residentNodes = 0, pendingReads = 0, uploads = 0;
    size_t residentBytes = 0;
    double selectMs = 0;             // selection and cache upkeep on the main thread
    float pixelError = 0;            // the error on screen in effect: the finest the triangle budget allows
    int levelsShortUnderCamera = 0;  // the land under the camera coarser than wanted, while it loads
    bool settled = false;            // every node the view wants is loaded (or failed for good)
};

// A frame counts as at most this long for what changes with time, so that
// after a stall (a long load) a node still blends in over a few frames.
constexpr double kLongestFrameSeconds = 0.25;

// Where land lies, in world units around the origin: x from -halfWidth to
// halfWidth, z from -halfDepth to halfDepth.
struct LandExtent {
    double halfWidth = 0, halfDepth = 0;
};

class Land {
public:
    virtual ~Land() = default;

    // Per frame, before drawing: what the view sees and at what detail.
    // frameSeconds is the time since the last frame, from the caller's
    // clock, so that whatever changes with time (a node blending in) runs
    // on the frame's time, not on a clock of its own.
    virtual void Update(const ViewFrustum& view, double frameSeconds, const TerrainControls& controls) = 0;
    // The frame's surface, with the vertex program switched on and attribute
    // arrays 0 and 1 enabled; returns the indices drawn.
    virtual int Draw(const TerrainLook& look, const ViewFrustum& view, const TerrainControls& controls,
                     bool wireframe) = 0;
    // The debug views of the land's structure (boxes, the quadtree), after
    // the sky and the water; returns the indices drawn.
    virtual int DrawDebugViews(const TerrainLook& look, const TerrainDebugView& debug) const = 0;
    // The water plane under the frame.
    virtual WaterPlane Water(const ViewFrustum& view) const = 0;

    // The ground height under (x, z); `radius` samples around the nearest
    // raise it where the land keeps its samples.
    virtual float HeightAt(float x, float z, int radius) const = 0;
    // The height of the surface under (x, z) as the last frame drew it
    // (its triangles, as blended), for what the user points at.
    virtual float SurfaceAt(float x, float z) const = 0;
    // The raster the land is read from, for what reads it at single points;
    // null for land held whole in memory.
    virtual const LandSource* RasterSource() const = 0;
    virtual LandExtent Extent() const = 0;
    virtual LandFrameStats FrameStats() const = 0;
    // The last frame drew everything the view wants at full detail, nothing
    // still blending in: the picture depends on the view alone.
    virtual bool AtRest() const = 0;
    // Whether the level rules of terrain/lod.h (a fixed level, the distance
    // and error rules and their threshold) choose this land's detail, as
    // they do the resident map's; streamed land follows an error on screen.
    virtual bool FollowsLevelRules() const = 0;

    // Land on the globe is drawn in a frame tangent to the Earth (base/earth.h)
    // that the viewer keeps under the camera; flat land has none (null) and
    // ignores a new one.
    virtual const EarthFrame* Earth() const { return nullptr; }
    virtual void SetEarthFrame(const EarthFrame&) {}

    // Between the world and the land's finest samples (fractions allowed,
    // row 0 north where the land has a north), for what the user reads,
    // measures and marks: a sample at a world height, in world
    // coordinates; and the sample under a world point (its height
    // dropped), false where there is none.
    virtual Vector3 WorldOfSample(double column, double row, double height) const = 0;
    virtual bool SampleAt(Vector3 world, double& column, double& row) const = 0;
};
