// Streamed land: an elevation raster of any size, read piece by piece
// through GDAL as the nodes of a quadtree. Level L of the tree samples the
// raster every 2^L samples (read from the raster's overviews); a node of
// level L is kNodeQuads x kNodeQuads cells of that level. Nothing here
// knows of OpenGL: the terrain uploads and draws what the readers return.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/earth.h"
#include "stream/land_options.h"

constexpr int kNodeQuads = 16;
constexpr int kNodeSide = kNodeQuads + 1;  // samples along a node's side

// A node: level, and its column and row among the nodes of that level
// (row 0 north). It covers finest samples [x, x + 1] * (kNodeQuads << level)
// across and the same down.
struct NodeKey {
    int level = 0, x = 0, z = 0;
    bool operator==(const NodeKey& o) const { return level == o.level && x == o.x && z == o.z; }
};
// A node asked of a reader, with the texels along its side that the view
// needs (2^k + 1; 0 for as many as the source holds). The reader gives at
// most what the source holds.
struct NodeRequest {
    NodeKey key;
    int textureSide = 0;
    NodeRequest(NodeKey k = {}, int side = 0) : key(k), textureSide(side) {}  // a key alone asks for the most texels
};
struct NodeKeyHash {
    size_t operator()(const NodeKey& k) const {
        return (size_t(k.level) << 58) ^ (size_t(uint32_t(k.x)) << 29) ^ size_t(uint32_t(k.z));
    }
};

// How the raster lies in the world, in metres: x east and z north (the
// viewer's axes), the land's centre at the origin, heights up from the
// water plane's sea level (LandHeight).
struct LandLayout {
    int width = 0, height = 0;          // finest samples, north-up, row 0 north
    double spacingX = 1, spacingZ = 1;  // metres between neighbouring samples east and south
    int levels = 1;                     // levels 0 .. levels - 1
    double exaggeration = 1;
    float lowest = 0, highest = 0;  // world heights of the land, from its coarsest level

    // World position of a finest sample (column, row); samples need not
    // lie inside the raster.
    double WorldX(double column) const { return (column - 0.5 * width) * spacingX; }
    double WorldZ(double row) const { return (0.5 * height - row) * spacingZ; }
    double ColumnAt(double x) const { return x / spacingX + 0.5 * width; }
    double RowAt(double z) const { return 0.5 * height - z / spacingZ; }
    int NodeSamples(int level) const { return kNodeQuads << level; }  // finest samples across a node
    // Nodes of a level across and down: as many as hold a cell of the raster.
    int NodesAcross(int level) const { return NodesOver(width, level); }
    int NodesDown(int level) const { return NodesOver(height, level); }
    int NodesOver(int samples, int level) const {
        return std::max(1, (samples - 1 + NodeSamples(level) - 1) / NodeSamples(level));
    }
};

// A node as read: kNodeSide² samples row by row, row 0 north. Heights are
// world heights; `coarseHeights` holds what the parent level draws at each
// sample (its own samples where they coincide, the parent triangle's linear
// interpolation between them), so a node blended fully toward coarse is
// its parent's surface exactly.
// Its surface is textureSide² RGBA8 texels (red in the lowest byte), row 0
// north: the draped image where it covers the ground, else the elevation
// tint, lit by the sun from normals at the texels' own spacing. Texel i lies
// at i / (textureSide - 1) of the node's span, so the first and last texels
// sit on its edges and neighbours agree there. textureSide is 2^k + 1, as
// many as asked within what the source holds (NodeTextureSide).
struct NodeGrid {
    NodeKey key;
    std::vector<float> heights, coarseHeights;
    float lowest = 0, highest = 0;  // over heights and coarseHeights
    float error = 0;                // largest |height - coarse height|: what drawing the parent here loses
    float detail = 0;               // largest |finer levels' height - height|: what drawing it instead loses
    int textureSide = 0;
    std::vector<uint32_t> texture;
    // On the globe (LandSource::onGlobe): where the node lies on the Earth.
    // `positions` holds, for each of the kNodeSide² samples (row by row, row
    // 0 north), its own and its parent's position (the ones of heights and
    // coarseHeights), six floats, relative to `centre` in ECEF axes (metres),
    // so that floats keep them exact; `up` is the local vertical at the
    // centre and `radius` the sphere around `centre` that holds them all.
    // Empty on flat land.
    Vec3d centre, up;
    float radius = 0;
    std::vector<float> positions;
};

constexpr int kMostTextureSide = 257;
// The tint's light has no finer detail than the heights: at most this many
// texels per finest sample.
constexpr int kTintTexelsPerSample = 2;

// Samples outside the survey lie flat this many metres under the water plane.
constexpr double kLandOutsideBelowWater = 30;

// The world height of an elevation in metres, exaggerated: the sea (elevation
// 0 and below) at its own depth and never above the water plane, so the shore
// is the land's own samples (the water is drawn over the floor where it
// touches the plane); land above 0 above it; a sample outside the survey
// (no-data, NaN) kLandOutsideBelowWater under it.
float LandHeight(double metres, double exaggeration);

struct DrapedLayer;

// A further raster laid on the first (stream/source_stack.h): warped onto
// the land's grid, its view's pixels the samples of the level as fine as
// its cells, from level sample (x0, z0) on.
struct LaidSource {
    std::string path;      // as the user named it
    std::string openName;  // the view: band 1 as the raster stores it, band 2 alpha (0 where it has no data)
    int level = 0;
    int x0 = 0, z0 = 0;
    double cell = 0;               // the raster's larger cell side in metres
    double scale = 1, offset = 0;  // metres = band value × scale + offset
};

// Opens the raster and describes it: any raster GDAL opens with an
// elevation band, any geotransform (rotated or flipped land is read through
// a north-up warped view), band scale and offset honoured, degrees turned
// into metres at the centre latitude. Builds overviews once, with progress
// lines, when a large raster has none. False with one line of reason. An
// image that cannot be draped is dropped, its reason kept, and the land
// opens as without it.
struct LandSource {
    LandOptions options;   // as the user gave them but a dropped image; options.path is the raster as named
    std::string openName;  // what every reader opens: the file, or a VRT made for it
    // What places the samples on the Earth: the file or its north-up view
    // (a view of a mosaic's levels made for the readers has no place).
    std::string placeName;
    LandLayout layout;
    double scale = 1, offset = 0;  // metres = band value × scale + offset
    std::string colourRamp;        // elevation tints in gdaldem's colour-relief text
    // The imagery as every reader opens it (a warped VRT onto the land's
    // north-up grid), its cell size in metres, and its 16-bit stretch
    // (value to 0..255: (v - low) * 255 / (high - low)); empty without imagery.
    std::string imageOpenName;
    double imageCell = 0;
    double stretchLow = 0, stretchHigh = 255;
    std::string droppedImage;  // one line: why the image asked for is not draped; empty when it is
    // Further images (options.more.images) as every reader opens them, each
    // over the land where it is finer than those under it.
    struct FurtherImage {
        std::string openName;
        double cell = 0;
        double stretchLow = 0, stretchHigh = 255;
    };
    std::vector<FurtherImage> moreImages;
    // Drawn on the Earth: the raster has a coordinate system (and flat land
    // was not asked for); its nodes then carry their positions (NodeGrid).
    bool onGlobe = false;
    // A geographic raster once round the Earth: its columns wrap at the antimeridian.
    bool wrapsAround = false;
    // The vector layers drawn on it (OpenLandVectors), shared read-only by
    // every reader; null without any.
    std::shared_ptr<const std::vector<DrapedLayer>> vectors;
    // Further rasters (options.more.rasters) laid on the first, coarsest
    // first; the layout's finest level then reaches the finest of them,
    // finerLevels levels under the first raster's own samples.
    std::vector<LaidSource> laid;
    int finerLevels = 0;
};
// Told how far a one-time overview build has come (0 to 1), for a progress
// bar; false stops the build (the open then fails, nothing written).
using OpenProgress = bool (*)(double done);
bool OpenLandSource(const LandOptions& options, LandSource& source, std::string& error,
                    OpenProgress progress = nullptr);
// What can be known of options.imagePath before the land opens (and a
// window with it): it opens as imagery with the bands asked. False with
// one line of reason.
bool CheckLandImage(const LandOptions& options, std::string& error);
// The bytes a source keeps on disk: a network source's bound, none for a local file.
size_t DiskCacheBytes(const LandSource& source);

// The texels along the side of a node of the level that a reader gives when
// asked for `asked` (0: the most): 2^k + 1 from kNodeSide up to as many as
// the source holds there: the image's cells, else kTintTexelsPerSample per
// finest sample (any number under vector layers), at most kMostTextureSide.
int NodeTextureSide(const LandSource& source, int level, int asked = 0);

struct StackReader;
struct ColourRamp;
class EarthPlacement;
struct ImageReader;

// One thread's reader: its own GDAL dataset handle.
class NodeReader {
public:
    NodeReader();
    ~NodeReader();
    NodeReader(const NodeReader&) = delete;
    NodeReader& operator=(const NodeReader&) = delete;
    bool Open(const LandSource& source, std::string& error);
    // Reads a node of the land's node grid: false with one line of reason
    // when a block fails to read, or for a node outside the grid.
    bool Read(const NodeRequest& request, NodeGrid& grid, std::string& error);
    // On the globe, places a node whose heights are known (one held on
    // disk) on the Earth, as Read does; nothing on flat land.
    void Place(NodeGrid& grid) const;

private:
    bool ReadSurface(NodeKey key, int side, NodeGrid& grid, std::string& error);

    std::unique_ptr<StackReader> levels_;  // this reader's own datasets, read level by level
    std::unique_ptr<ColourRamp> ramp_;
    std::unique_ptr<ImageReader> image_;     // its own handle of the imagery's view; null without imagery
    std::unique_ptr<EarthPlacement> earth_;  // its own, on the globe; null on flat land
    LandSource source_;
};
