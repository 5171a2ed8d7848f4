// Streamed land: the kind of land whose raster stays on disk. Worker
// threads read the nodes the view needs (stream/), the frame uploads a few
// of them into the node cache (terrain/loaded_nodes.h), and a node whose
// data has not come yet is drawn by its parent.
#pragma once
#include <GL/glew.h>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/view_frustum.h"
#include "stream/earth_placement.h"
#include "stream/land_source.h"
#include "stream/node_workers.h"
#include "terrain/land.h"
#include "terrain/loaded_nodes.h"
#include "terrain/node_selection.h"

// Nodes uploaded per frame at most: a burst of arrivals never makes a long frame.
constexpr int kUploadsPerFrame = 24;
// Nor a burst of fine surfaces: texels uploaded per frame stop after this
// many (four of the largest surfaces).
constexpr size_t kUploadTexelsPerFrame = size_t(4) * 257 * 257;
// After the budget made the error on screen coarser, it eases back toward
// the finest by at most half in this many seconds: levels blend as it
// changes instead of jumping with every node that arrives.
constexpr double kErrorHalvingSeconds = 0.5;
// Reads asked for per frame at most, the most needed first: what the next
// frames draw, never a queue the readers cannot work through.
constexpr size_t kMostReadsAsked = 32;
// Surfaces shrink under the budget's pressure at most this many halvings
// (from the most texels a side to kNodeSide).
constexpr int kMostTextureShrink = 4;

class StreamedLand final : public Land {
public:
    // Opens the raster, starts the workers and reads the top level at once,
    // so the first frame shows the whole land. Null with one line of reason.
    // The cache's budget is options.cacheBytes, the vector layers' records
    // counted in it; a vector layer that cannot be drawn is said in an
    // ERROR line and left out. Progress hears of a one-time overview build.
    static std::unique_ptr<StreamedLand> Open(const LandOptions& options, OpenProgress progress, std::string& error);
    ~StreamedLand() override;

    // Uploads arrived nodes, selects what to draw, asks for what is missing
    // and keeps the cache within its budget. Failed reads are said once
    // each through the log.
    void Update(const ViewFrustum& view, double frameSeconds, const TerrainControls& controls) override;
    // Each selected node with one draw of the shared grid.
    int Draw(const TerrainLook& look, const ViewFrustum& view, const TerrainControls& controls,
             bool wireframe) override;
    // The boxes of the nodes drawn this frame, coloured by level.
    int DrawDebugViews(const TerrainLook& look, const TerrainDebugView& debug) const override;
    // Around the camera, as far as the view sees: the land may be larger.
    WaterPlane Water(const ViewFrustum& view) const override { return WaterAround(view); }
    // From the finest loaded node under (x, z), or the lowest world height
    // outside the land; the radius does not apply. On the globe, the frame
    // height of that surface over (x, z).
    float HeightAt(float x, float z, int radius) const override;
    // From the node drawn under (x, z), its triangles blended toward its
    // parent as the vertex program blends them; elsewhere HeightAt.
    float SurfaceAt(float x, float z) const override;
    const LandSource* RasterSource() const override { return &source_; }
    // About the land's half size in metres (on the globe too).
    LandExtent Extent() const override;
    LandFrameStats FrameStats() const override { return stats_; }
    bool AtRest() const override { return stats_.settled && !nodes_.AnyArriving(); }
    bool FollowsLevelRules() const override { return false; }
    // On the globe (Source().onGlobe): first the frame at the land's middle sample.
    const EarthFrame* Earth() const override { return placement_ ? &earth_ : nullptr; }
    void SetEarthFrame(const EarthFrame& frame) override;
    // Flat: the layout's linear rule; on the globe through the Earth.
    Vector3 WorldOfSample(double column, double row, double height) const override;
    bool SampleAt(Vector3 world, double& column, double& row) const override;

    // For the benchmarks and the tests that look inside.
    const LandSource& Source() const { return source_; }
    const LandLayout& Layout() const { return source_.layout; }
    const LoadedNodes& Nodes() const { return nodes_; }
    const Selection& Selected() const { return selection_; }
    // The selection's rules for a view at the finest error on screen given.
    SelectionRules Rules(const ViewFrustum& view, float pixelError) const;
    // At the finest error given, the error in effect eased from the last
    // frame's over frameSeconds.
    SelectionRules Rules(const ViewFrustum& view, float pixelError, double frameSeconds) const;
    int TextureShrink() const { return textureShrink_; }
    // The globe as the last frame's selection saw it; null on flat land.
    const GlobeSight* Sight() const { return placement_ ? &sight_ : nullptr; }

private:
    explicit StreamedLand(size_t budgetBytes) : nodes_(budgetBytes) {}
    bool PlaceOnEarth(std::string& error);
    bool ReadTopLevel(std::string& error);
    void MakeSharedGrid();
    void TakeArrivals();
    void SelectForView(const ViewFrustum& view, float pixelError, double frameSeconds);
    void FitSurfacesToBudget();
    std::vector<NodeRequest> WantedReads(const Vector3& eye) const;
    void CountFrame(size_t wanted, double startSeconds);
    void GiveBackFreedMemory();
    // The globe as the selection sees it from the eye (frame coordinates); null on flat land.
    const GlobeSight* SightFrom(const Vector3& eye);
    Vec3d GlobeWorldOfSample(double column, double row, double height) const;
    bool GlobeSampleAt(Vec3d world, double& column, double& row) const;
    // The frame height of a surface over (x, z) on the globe, given its
    // height at a sample.
    template <typename HeightOfSample>
    float GlobeSurfaceY(float x, float z, const HeightOfSample& heightAt) const;
    float HeightAtSample(double column, double row) const;
    float SurfaceAtSample(double column, double row) const;
    float DrawnVertexHeight(const DrawnNode& drawn, const LoadedNode& node, const LoadedNode* parent, int column,
                            int row) const;

    LandSource source_;
    NodeWorkers workers_;
    LoadedNodes nodes_;
    std::unordered_set<NodeKey, NodeKeyHash> failed_;  // reads that failed: their parent stays
    float pixelsPerTangent_ = 1;                       // the screen's, as of the last frame
    int textureShrink_ = 0;                    // surfaces have 2^-shrink of the texels the screen needs along a side
    GLuint gridBuffer_ = 0, indexBuffer_ = 0;  // the grid every node shares
    int indexCount_ = 0;
    Selection selection_;
    std::unordered_map<NodeKey, size_t, NodeKeyHash> drawnIndex_;  // into selection_.drawn
    Vector3 eye_;                                                  // the selection's camera
    // On the globe: where the samples lie on the Earth (null on flat land),
    // the frame the world is drawn in, and the selection's view of it.
    std::unique_ptr<EarthPlacement> placement_;
    EarthFrame earth_;
    GlobeSight sight_;
    uint64_t frame_ = 0;
    LandFrameStats stats_;
    bool readSinceTrim_ = false;  // the readers worked since memory was last given back
    double lastTrimSeconds_ = 0;
};

// Texels along the side of a node of the level `distance` from the camera:
// about one per pixel its side spans seen face on there, within what the
// source holds, 2^-shrink of that under the budget's pressure.
int SurfaceSideFor(const LandSource& source, int level, double distance, double pixelsPerTangent, int shrink);
