// The resident map as land: the face of terrain/land.h over a map the
// terrain has built (terrain/resident_map.h). The map's own machinery (the
// build, the map set aside while its successor is built, the level rules)
// stays with the terrain and the map's record; this culls, draws and asks
// the map that is current.
#pragma once
#include "terrain/land.h"
#include "terrain/resident_map.h"

class ResidentLand final : public Land {
public:
    // The map must stay built while this face shows it.
    ResidentLand(ResidentMap& map, bool wireframeAsLines) : map_(map), wireframeAsLines_(wireframeAsLines) {}

    // Culls the quadtree into the visible list and chooses each visible
    // patch's level (terrain/culling_lod.h); the map has no use for time.
    void Update(const ViewFrustum& view, double frameSeconds, const TerrainControls& controls) override;
    // Empties the visible list, drawing every patch on it.
    int Draw(const TerrainLook& look, const ViewFrustum& view, const TerrainControls& controls,
             bool wireframe) override;
    // The quadtree's node billboards and boxes, over every node.
    int DrawDebugViews(const TerrainLook& look, const TerrainDebugView& debug) const override;
    WaterPlane Water(const ViewFrustum&) const override { return kMapWater; }
    // The plane through three samples of the cell, raised to the highest
    // sample within `radius` of the nearest one (terrain/height_query.cpp).
    float HeightAt(float x, float z, int radius) const override;
    // The map's triangles at full detail (terrain/height_query.cpp): the
    // patches' coarser levels leave out samples, never move them.
    float SurfaceAt(float x, float z) const override;
    const LandSource* RasterSource() const override { return nullptr; }
    LandExtent Extent() const override {
        const double half = map_.samplesPerSide >> 1;
        return {half, half};
    }
    LandFrameStats FrameStats() const override { return {}; }
    // The map holds every sample: nothing is ever on its way.
    bool AtRest() const override { return true; }
    bool FollowsLevelRules() const override { return true; }
    // The map's samples lie a unit apart, its middle sample at the origin
    // (terrain/height_query.cpp).
    Vector3 WorldOfSample(double column, double row, double height) const override {
        const double half = map_.samplesPerSide >> 1;
        return {float(column - half), float(height), float(row - half)};
    }
    bool SampleAt(Vector3 world, double& column, double& row) const override {
        const double half = map_.samplesPerSide >> 1;
        column = world.x + half;
        row = world.z + half;
        return true;
    }

private:
    ResidentMap& map_;
    bool wireframeAsLines_;
};
