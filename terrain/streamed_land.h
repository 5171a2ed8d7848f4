// Streamed land: the second source of land beside the resident map. The
// raster stays on disk; worker threads read the nodes the view needs
// (stream/), the frame uploads a few of them, and a node whose data has not
// come yet is drawn by its parent. Loaded nodes live in a cache with a byte
// budget that gives back the least recently used ones.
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
#include "stream/land_source.h"
#include "stream/node_workers.h"
#include "terrain/node_selection.h"

// Nodes uploaded per frame at most: a burst of arrivals never makes a long frame.
constexpr int kUploadsPerFrame = 24;
// Nor a burst of fine surfaces: texels uploaded per frame stop after this
// many (four of the largest surfaces).
constexpr size_t kUploadTexelsPerFrame = size_t(4) * 257 * 257;
// Seconds over which a node that has just arrived blends from its parent's
// shape into its own.
constexpr float kArrivalSeconds = 0.5f;
// Surfaces shrink under the budget's pressure at most this many halvings
// (from the most texels a side to kNodeSide).
constexpr int kMostTextureShrink = 4;

struct LandFrameStats {
    int nodesDrawn = 0, triangles = 0, drawCalls = 0, residentNodes = 0, pendingReads = 0, uploads = 0;
    size_t residentBytes = 0;
    double selectMs = 0;   // selection and cache upkeep on the main thread
    bool settled = false;  // every node the view wants is loaded (or failed for good)
};

struct LoadedNode {
    GLuint buffer = 0;   // per-vertex heights
    GLuint texture = 0;  // the lit surface
    int textureSide = 0;
    size_t bytes = 0;            // what the node costs the cache
    NodeBounds bounds;           // for the selection
    std::vector<float> heights;  // kNodeSide² world heights, for height queries
    float error = 0;
    float arrival = 1;  // blend toward the parent, falling to 0 after the upload
    uint64_t lastUsed = 0;
};

struct StreamedLand {
    LandSource source;
    NodeWorkers workers;
    std::unordered_map<NodeKey, LoadedNode, NodeKeyHash> nodes;
    std::unordered_set<NodeKey, NodeKeyHash> failed;  // reads that failed: their parent stays
    std::vector<NodeKey> arriving;                    // nodes still blending in
    std::vector<ErrorHistogram> levelErrors;          // per level, of the nodes loaded
    LevelRanges ranges;
    float pixelsPerTangent = 1;  // the screen's, as of the last frame
    int textureShrink = 0;       // surfaces have 2^-shrink of the texels the screen needs along a side
    float rangesPixelError = -1, rangesPixelsPerTangent = -1;
    bool rangesStale = true;
    GLuint gridBuffer = 0, indexBuffer = 0;
    int indexCount = 0;
    Selection selection;
    size_t budgetBytes = kDefaultLandCacheBytes;
    size_t residentBytes = 0;
    uint64_t frame = 0;
    double lastFrameSeconds = 0;
    LandFrameStats stats;
};

// Opens the raster, starts the workers and reads the top level at once, so
// the first frame shows the whole land. Null with one line of reason.
// The cache's budget is options.cacheBytes; progress hears of a one-time
// overview build.
std::unique_ptr<StreamedLand> OpenStreamedLand(const LandOptions& options, OpenProgress progress, std::string& error);
void ReleaseStreamedLand(StreamedLand& land);

// Per frame, before drawing: uploads arrived nodes, selects what to draw,
// asks for what is missing and keeps the cache within its budget. Failed
// reads are said once each through the log.
void UpdateStreamedLand(StreamedLand& land, const ViewFrustum& view, float pixelError);

// The ground height under (x, z) from the finest loaded node there, or the
// lowest world height outside the land.
float StreamedHeightAt(const StreamedLand& land, double x, double z);

// Bytes a loaded node costs: its buffer, its heights, and its texture of
// textureSide² texels.
size_t LoadedNodeBytes(int textureSide);

// Texels along the side of a node of the level `distance` from the camera:
// about one per pixel its side spans seen face on there, within what the
// source holds, 2^-shrink of that under the budget's pressure.
int SurfaceSideFor(const LandSource& source, int level, double distance, double pixelsPerTangent, int shrink);
