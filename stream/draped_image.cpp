// Contents: the image's view on the land's grid (its fineness, margin and
// place in the cache folder), and reading a node's texels from it.
#include "stream/draped_image.h"

#include <cpl_vsi.h>

#include <algorithm>
#include <cmath>

#include "raster/network_files.h"
#include "stream/cache_folder.h"

namespace {

// The view stays within GDAL's raster sizes however fine the image.
constexpr int64_t kMostViewSide = int64_t(1) << 28;

double LargerSpacing(const LandLayout& layout) { return std::max(layout.spacingX, layout.spacingZ); }

// View pixels between neighbouring texels of a node of the level with side
// texels: the view's pixels across the node over its texel steps, a power
// of two.
// A coarser image than the node's texels has less than one pixel between them.
double TexelStride(const LandLayout& layout, int fineness, int level, int side) {
    return double(int64_t(layout.NodeSamples(level)) << fineness) / (side - 1);
}

double ImageCell(const LandLayout& layout, int fineness) {
    return LargerSpacing(layout) / double(int64_t(1) << fineness);
}

// A texel is read as the centre of a window of its stride: the view reaches
// half the largest stride (the top level's fewest texels) beyond the node
// grid on every side.
int Margin(const LandLayout& layout, int fineness) {
    return int(TexelStride(layout, fineness, layout.levels - 1, kNodeSide) / 2);
}

int64_t ViewSide(int nodes, const LandLayout& layout, int fineness) {
    return (int64_t(nodes) * layout.NodeSamples(layout.levels - 1) << fineness) + 1 + 2 * Margin(layout, fineness);
}

// The least power of two that makes the land's cells at most the image's
// (in metres, on both axes), within the largest view.
int ChooseFineness(const LandLayout& layout, double imageCellMetres) {
    int fineness = 0;
    while (LargerSpacing(layout) / double(int64_t(1) << fineness) > imageCellMetres * (1 + 1e-9) &&
           ViewSide(std::max(layout.NodesAcross(layout.levels - 1), layout.NodesDown(layout.levels - 1)), layout,
                    fineness + 1) <= kMostViewSide)
        ++fineness;
    return fineness;
}

struct LandPlace {
    double gt[6];
    std::string wkt;
};

bool PlaceLand(const LandSource& source, LandPlace& place, std::string& error) {
    OwnedDataset land(
        GDALOpenEx(source.openName.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
    if (!land) return error = source.options.path + " cannot be opened again: " + GdalReason("unknown reason"), false;
    double first[6];
    if (GDALGetGeoTransform(land.get(), first) != CE_None)
        return error =
                   source.options.path + " has no place on Earth (no geotransform): imagery cannot be draped over it",
               false;
    SubdivideGeoTransform(first, source.finerLevels, place.gt);
    place.wkt = GDALGetProjectionRef(land.get());
    return true;
}

Extent LandExtent(const LandLayout& layout, const double* gt) {
    return Extent{gt[0], gt[0] + layout.width * gt[1], gt[3] + layout.height * gt[5], gt[3]};
}

// The view's pixel (q + margin) · 2^fineness lies on the land's sample q.
void ViewGeoTransform(const double* land, int fineness, int margin, double* view) {
    const double step = 1.0 / double(int64_t(1) << fineness);
    const double pixels = margin + 0.5;
    const double gt[6] = {land[0] + (0.5 - pixels * step) * land[1],
                          land[1] * step,
                          0,
                          land[3] + (0.5 - pixels * step) * land[5],
                          0,
                          land[5] * step};
    std::copy(gt, gt + 6, view);
}

// Made once for the land, the image, its bands and the view's grid.
bool WriteView(const std::string& imageName, const LandSource& source, const Imagery& imagery, const LandPlace& place,
               int fineness, std::string& path, std::string& error) {
    const LandLayout& layout = source.layout;
    const int margin = Margin(layout, fineness);
    const int top = layout.levels - 1;
    const int width = int(ViewSide(layout.NodesAcross(top), layout, fineness)),
              height = int(ViewSide(layout.NodesDown(top), layout, fineness));
    double gt[6];
    ViewGeoTransform(place.gt, fineness, margin, gt);
    std::string land;
    if (!CacheFileFor(source.openName, "", land, error)) return false;
    std::string key = land + "|" + std::to_string(width) + "x" + std::to_string(height);
    for (int b : imagery.bands) key += "|" + std::to_string(b);
    for (double v : gt) key += "|" + std::to_string(v);
    if (!CacheFileFor(imageName, "-draped-" + Fingerprint(key) + ".vrt", path, error)) return false;
    VSIStatBufL stat;
    if (VSIStatL(path.c_str(), &stat) == 0) return true;
    if (!WarpImagery(imagery, place.wkt, gt, width, height, path, error)) {
        VSIUnlink(path.c_str());
        return false;
    }
    return true;
}

ImageReader::View OpenView(const std::string& openName, double imageCell, double stretchLow, double stretchHigh,
                           const LandLayout& layout) {
    ImageReader::View v;
    v.view.reset(GDALOpenEx(openName.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
    v.stretch = Stretch{stretchLow, stretchHigh};
    v.imageCell = imageCell;
    v.fineness = int(std::lround(std::log2(LargerSpacing(layout) / imageCell)));
    v.margin = Margin(layout, v.fineness);
    return v;
}

bool ReadViewTexels(ImageReader::View& v, const LandLayout& layout, NodeKey key, int side,
                    std::vector<uint32_t>& texels, std::string& error) {
    const int64_t span = int64_t(layout.NodeSamples(key.level)) << v.fineness;
    const double stride = TexelStride(layout, v.fineness, key.level, side);
    // Texel i's centre on the view's pixel (west + i · stride)'s centre.
    const double west = double(key.x * span + v.margin), north = double(key.z * span + v.margin);
    const Window window{west + 0.5 - 0.5 * stride, north + 0.5 - 0.5 * stride, stride * side, stride * side};
    return ReadImageTexels(v.view.get(), window, side, side, v.stretch, texels, error);
}

// The view read where the land's first nodes read it: an image that opens
// but cannot be read is found while the land opens, not node by node.
bool CheckViewReads(const std::string& imageName, const LandSource& source, std::string& error) {
    ImageReader reader;
    if (!OpenImageReader(source, reader, error)) return false;
    const LandLayout& layout = source.layout;
    const int top = layout.levels - 1;
    std::vector<uint32_t> texels;
    std::string reason;
    for (int z = 0; z < layout.NodesDown(top); ++z)
        for (int x = 0; x < layout.NodesAcross(top); ++x)
            if (!ReadNodeTexture(reader, layout, {top, x, z}, kNodeSide, texels, reason))
                return error = "reading " + imageName + " failed: " + reason, false;
    return true;
}

}  // namespace

int TextureSide(const LandLayout& layout, double imageCell, int level) {
    const double cells = layout.NodeSamples(level) * LargerSpacing(layout) / imageCell;
    int steps = 16;
    while (steps < cells * (1 - 1e-9) && 2 * steps + 1 <= kMostTextureSide) steps *= 2;
    return steps + 1;
}

bool OpenDrapedImage(const std::string& imageName, LandSource& source, std::string& error) {
    Imagery imagery;
    if (!OpenImagery(imageName, source.options.imageBands, imagery, error)) return false;
    LandPlace place;
    ImageFootprint footprint;
    if (!PlaceLand(source, place, error) || !LocateImagery(imagery, place.wkt, footprint, error)) return false;
    const LandLayout& layout = source.layout;
    if (!footprint.extent.Overlaps(LandExtent(layout, place.gt)))
        return error = imageName + " does not overlap " + source.options.path + ": it lies elsewhere on Earth", false;
    const double metresEast = layout.spacingX / place.gt[1], metresNorth = layout.spacingZ / -place.gt[5];
    const int fineness = ChooseFineness(layout, std::min(footprint.cellX * metresEast, footprint.cellY * metresNorth));
    std::string view;
    if (!WriteView(imageName, source, imagery, place, fineness, view, error)) return false;
    source.imageOpenName = view;
    source.imageCell = ImageCell(layout, fineness);
    source.stretchLow = imagery.stretch.low;
    source.stretchHigh = imagery.stretch.high;
    if (CheckViewReads(imageName, source, error)) return true;
    // The view of an image that fails to read is not kept for the next time.
    VSIUnlink(view.c_str());
    return false;
}

bool OpenImageReader(const LandSource& source, ImageReader& r, std::string& error) {
    r.views.clear();
    if (!source.imageOpenName.empty())
        r.views.push_back(
            OpenView(source.imageOpenName, source.imageCell, source.stretchLow, source.stretchHigh, source.layout));
    for (const LandSource::FurtherImage& image : source.moreImages)
        r.views.push_back(OpenView(image.openName, image.cell, image.stretchLow, image.stretchHigh, source.layout));
    for (const ImageReader::View& v : r.views)
        if (!v.view)
            return error = "the view of the imagery over " + source.options.path +
                           " cannot be opened: " + GdalReason("unknown reason"),
                   false;
    std::stable_sort(r.views.begin(), r.views.end(),
                     [](const ImageReader::View& a, const ImageReader::View& b) { return a.imageCell > b.imageCell; });
    return true;
}

bool ReadNodeTexture(ImageReader& r, const LandLayout& layout, NodeKey key, int side, std::vector<uint32_t>& texels,
                     std::string& error) {
    std::vector<uint32_t> finer;
    for (size_t i = 0; i < r.views.size(); ++i) {
        std::vector<uint32_t>& read = i == 0 ? texels : finer;
        if (!ReadViewTexels(r.views[i], layout, key, side, read, error)) return false;
        if (i == 0) continue;
        // Where the finer image holds no ground, the coarser shows.
        for (size_t t = 0; t < texels.size(); ++t)
            if (finer[t] >> 24 != 0) texels[t] = finer[t];
    }
    return true;
}

bool OpenFurtherImages(LandSource& source, std::string& error) {
    for (const std::string& path : source.options.more.images) {
        LandSource alone = source;
        alone.moreImages.clear();
        alone.options.imageBands.clear();
        if (!OpenDrapedImage(GdalOpenName(path), alone, error)) return false;
        source.moreImages.push_back({alone.imageOpenName, alone.imageCell, alone.stretchLow, alone.stretchHigh});
    }
    return true;
}

double FinestImageCell(const LandSource& source) {
    double finest = source.imageOpenName.empty() ? 0 : source.imageCell;
    for (const LandSource::FurtherImage& image : source.moreImages)
        finest = finest > 0 ? std::min(finest, image.cell) : image.cell;
    return finest;
}
