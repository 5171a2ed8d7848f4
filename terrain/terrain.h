// The terrain: the land the viewer shows, how it looks, and the level rules
// and switches that outlive every land. Its land is one of two kinds behind
// one face (terrain/land.h): a resident map (terrain/resident_map.h), a
// square 16-bit heightmap held whole in memory, cut into patches of an
// implicit quadtree with per-patch level of detail, crack-free stitching
// and vertex buffers; or streamed land (terrain/streamed_land.h), a raster
// of any size read node by node from disk as the view needs it. The map
// commands build the one and OpenLand opens the other; every frame after
// that goes through the face. The look (programs, textures, sky and
// water), the view test (base/view_frustum.h) and the level rules
// (terrain/lod.h) are records and pure functions of their own.
//
// This header is the terrain's face to the shell, the console commands, the
// benchmarks and the terrain's tests; the steps that build a map, that
// keep streamed land and that cull and draw either stay inside terrain/.
#pragma once
#include <memory>
#include <optional>
#include "base/view_frustum.h"
#include "terrain/land.h"
#include "terrain/look.h"
#include "terrain/lod.h"
#include "terrain/resident_map.h"
#include "terrain/streamed_land.h"

// How the terrain stores and draws its vertices, from the terrain section
// of config.cfg; whoever makes the terrain fills it.
struct TerrainSettings {
    bool bufferObjects = false;           // vertex data in buffer objects, else in system memory
    bool unalignedBufferObjects = false;  // with buffer objects: heights as bytes, not floats
    int chunkSetting = 0;                 // map cells per side of a chunk buffer; 0 for the default
    bool wireframeAsLines = false;        // wireframe as line primitives, not polygon outlines
};

class Terrain {
public:
    // Loads the land's programs; the first map comes with Reset and Build.
    explicit Terrain(const TerrainSettings& settings);
    ~Terrain();
    Terrain(const Terrain&) = delete;
    Terrain& operator=(const Terrain&) = delete;

    // Life of a map. Reset refuses sizes the structures or the memory cannot
    // hold (one "ERROR: ..." line, the current map untouched) and then
    // returns false; the memory a map needs grows with how far the view
    // reaches. Otherwise the current map is set aside, or released first
    // when two maps would not fit, until Build completes the new one from
    // the heights filled in between; a build that fails brings the
    // set-aside map back.
    bool Reset(int mapSize, int patchSize, float farDistance);
    void Build();
    void Release();
    void LoadHeightmap(const char* fileName, int mapSize, int patchSize, float farDistance);
    void Generate(int mapSize, int patchSize, float farDistance);
    void SetBaseMap(const char* fileName);

    // Streamed land in place of the resident map (which is released), until
    // a map is loaded or made. Null after one "ERROR: ..." line, the current
    // land or map kept; otherwise the land opened, for the benchmarks and
    // the tests that look inside it, while it stays current.
    const StreamedLand* OpenLand(const LandOptions& options);

    // The land frames draw: the resident map once built, or streamed land
    // once opened; none before either, nor while a map is being built.
    bool HasLand() const { return land_ != nullptr; }
    // The land's figures of its last frame (zero without land).
    LandFrameStats LandStats() const { return land_ ? land_->FrameStats() : LandFrameStats{}; }
    // The land's last frame drew everything the view wants at full detail,
    // nothing still blending in: the picture depends on the view alone.
    // True without land.
    bool LandAtRest() const { return !land_ || land_->AtRest(); }
    // Where the land lies (nothing without land).
    LandExtent Extent() const { return land_ ? land_->Extent() : LandExtent{}; }
    // Whether the level rules (the fixed level, the distance and error
    // rules, their threshold) choose the land's detail; true without land,
    // where they wait for the next map.
    bool FollowsLevelRules() const { return !land_ || land_->FollowsLevelRules(); }

    // Per frame: the land's update for the view, frameSeconds after the
    // last (the shell's frame timer); for the resident map the culling and
    // level selection into the visible list, which runs from the nearest
    // patch to the farthest (the land is drawn front to back). Then the
    // drawing, which returns the triangles drawn.
    void Cull(const ViewFrustum& view, double frameSeconds);
    int Render(const ViewFrustum& view, const TerrainDebugView& debug);
    float HeightAt(float x, float z, int radius) const { return land_ ? land_->HeightAt(x, z, radius) : 0.0f; }
    float SurfaceAt(float x, float z) const { return land_ ? land_->SurfaceAt(x, z) : 0.0f; }
    // The raster the land shown is read from; null for the resident map and without land.
    const LandSource* RasterSource() const { return land_ ? land_->RasterSource() : nullptr; }
    // The frame the land is drawn in on the globe; null for flat land and
    // without land, which ignore a new one.
    const EarthFrame* Earth() const { return land_ ? land_->Earth() : nullptr; }
    void SetEarthFrame(const EarthFrame& frame) {
        if (land_) land_->SetEarthFrame(frame);
    }
    Vector3 WorldOfSample(double column, double row, double height) const {
        return land_ ? land_->WorldOfSample(column, row, height) : Vector3{};
    }
    // The raster's finest sample under a world point; false without land.
    bool SampleAt(Vector3 world, double& column, double& row) const {
        return land_ && land_->SampleAt(world, column, row);
    }

    // The fixed level (clamped to the map's levels, and said) and the
    // error rule's threshold (refused below 0).
    void SetLod(int level);
    void SetThreshold(float value);

    bool HasMap() const { return map_.HasMap(); }
    int SamplesPerSide() const { return map_.samplesPerSide; }
    bool HasMapSetAside() const { return previousMap_.has_value(); }

    TerrainControls& Controls() { return controls_; }
    const TerrainControls& Controls() const { return controls_; }
    const TerrainSettings& Settings() const { return settings_; }
    // The look and the map, for the drawing, the terrain's tests and the
    // benchmarks that look inside.
    TerrainLook& Look() { return look_; }
    const TerrainLook& Look() const { return look_; }
    ResidentMap& Map() { return map_; }
    const ResidentMap& Map() const { return map_; }

private:
    void SetMapAside();
    void RestoreMapSetAside();
    void ShowResidentMap();

    TerrainSettings settings_;
    TerrainLook look_;
    TerrainControls controls_;
    // The resident map's storage, empty while streamed land is current.
    ResidentMap map_;
    // The map replaced by the build under way, until it completes.
    std::optional<ResidentMap> previousMap_;
    // What the frames cull, draw and ask: the built map behind its face, or
    // streamed land.
    std::unique_ptr<Land> land_;
    // The globe's sea and limb, drawn around land on the globe.
    GlobeMeshes globeMeshes_;
};

// The terrain subsystem's process-wide state: the current terrain (none
// until the first map command makes it) and the debug views.
struct TerrainState {
    std::unique_ptr<Terrain> current;
    TerrainDebugView debug;
};

TerrainState& GetTerrainState();
Terrain* CurrentTerrain();
// The current terrain, made with these settings when there is none.
Terrain& CurrentTerrainOrNew(const TerrainSettings& settings);
// Releases the current terrain's map and the terrain itself.
void ReleaseCurrentTerrain();
TerrainDebugView& TerrainDebug();
