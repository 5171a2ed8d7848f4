// The terrain: the land the viewer shows, how it looks, and the level rules
// and switches that outlive every map. Its land today is one resident map
// (terrain/resident_map.h): a square 16-bit heightmap cut into patches held
// in an implicit quadtree, with per-patch level of detail, crack-free
// stitching and vertex buffers. The look (programs, textures, sky and
// water), the view test (base/view_frustum.h) and the level rules
// (terrain/lod.h) are records and pure functions of their own, so another
// source of land can be drawn beside the map with them.
//
// This header is the terrain's face to the shell, the console commands, the
// benchmarks and the terrain's tests; the steps that build a map and that
// cull and draw it stay inside terrain/.
#pragma once
#include <memory>
#include <optional>
#include "base/view_frustum.h"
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
    // a map is loaded or made. False after one "ERROR: ..." line, the
    // current land or map kept.
    bool OpenLand(const LandOptions& options, size_t cacheBytes = kDefaultLandCacheBytes);
    bool HasLand() const { return land_ != nullptr; }
    const StreamedLand* Land() const { return land_.get(); }
    // The last frame's figures of streamed land (zero without it).
    LandFrameStats LandStats() const { return land_ ? land_->stats : LandFrameStats{}; }
    // Streamed land whose last frame drew every node the view wants at full
    // detail, none of them still blending in: the picture depends on the
    // view alone. True without land.
    bool LandAtRest() const { return !land_ || (land_->stats.settled && land_->arriving.empty()); }

    // Per frame: culling and level selection into the visible list, which
    // runs from the nearest patch to the farthest (the land is drawn front
    // to back); then the drawing, which empties it and returns the
    // triangles drawn.
    void Cull(const ViewFrustum& view);
    int Render(const ViewFrustum& view, const TerrainDebugView& debug);
    float HeightAt(float x, float z, int radius) const;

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
    void CloseLand();

    TerrainSettings settings_;
    TerrainLook look_;
    TerrainControls controls_;
    ResidentMap map_;
    // The map replaced by the build under way, until it completes.
    std::optional<ResidentMap> previousMap_;
    std::unique_ptr<StreamedLand> land_;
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
