// Contents: laying further rasters on the first (their levels and views),
// and reading a level of the land from all of them: the first raster's own
// samples or their bilinear refinement, each further raster over it with
// its edge blended in.
#include "stream/source_stack.h"

#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdalwarper.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "raster/elevation_grid.h"
#include "raster/imagery.h"
#include "raster/network_files.h"
#include "stream/cache_folder.h"

namespace {

// The land's finest grid stays well inside an int however fine a raster.
constexpr int64_t kMostFinestSamples = int64_t(1) << 30;
// The warper's alpha where the raster holds the ground wholly; a sample
// counts as the raster's where at least half of it does.
constexpr double kAlphaFull = 255;

double LargerSpacing(const LandLayout& layout) { return std::max(layout.spacingX, layout.spacingZ); }

int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

struct FirstPlace {
    double gt[6];
    std::string wkt;
};

bool PlaceFirst(const LandSource& source, FirstPlace& place, std::string& error) {
    OwnedDataset first(
        GDALOpenEx(source.placeName.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
    if (!first) return error = source.options.path + " cannot be opened again: " + GdalReason("unknown reason"), false;
    if (GDALGetGeoTransform(first.get(), place.gt) != CE_None)
        return error =
                   source.options.path + " has no place on Earth (no geotransform): no other raster can be laid on it",
               false;
    place.wkt = GDALGetProjectionRef(first.get());
    return true;
}

struct Opened {
    Elevation elevation;
    ImageFootprint footprint;
    LaidSource laid;
};

bool OpenFurther(const std::string& path, const FirstPlace& place, Opened& o, std::string& error) {
    ElevationInput input;
    // By its absolute name, which the view written elsewhere records.
    input.input = AbsoluteName(GdalOpenName(path));
    if (!OpenElevation(input, o.elevation, error) ||
        !LocateRaster(o.elevation.file.get(), path, place.wkt, o.footprint, error))
        return false;
    o.laid.path = path;
    o.laid.cell = std::max(o.elevation.cellWidth, o.elevation.cellHeight);
    o.laid.scale = o.elevation.scale, o.laid.offset = o.elevation.offset;
    return true;
}

// Levels under the first raster's samples that bring the finest grid to
// the finest cell, as far as the grid's size allows.
int FinerLevelsFor(const LandLayout& layout, double finestCell) {
    const int64_t side = std::max(layout.width, layout.height) - 1;
    int finer = 0;
    while (LargerSpacing(layout) / double(int64_t(1) << finer) > finestCell * (1 + 1e-9) &&
           (side << (finer + 1)) < kMostFinestSamples)
        ++finer;
    return finer;
}

void Subdivide(LandLayout& layout, int finer) {
    layout.width = ((layout.width - 1) << finer) + 1;
    layout.height = ((layout.height - 1) << finer) + 1;
    layout.spacingX /= double(1 << finer), layout.spacingZ /= double(1 << finer);
    layout.levels += finer;
}

// The coarsest level whose spacing is at most the cell.
int LevelOfCell(const LandLayout& layout, double cell) {
    int level = 0;
    while (level + 1 < layout.levels && LargerSpacing(layout) * double(1 << (level + 1)) <= cell * (1 + 1e-9)) ++level;
    return level;
}

// The level samples the footprint covers, a sample of margin around, within the land.
bool PlaceView(const LandSource& source, const FirstPlace& place, Opened& o, int& width, int& height) {
    const Extent& e = o.footprint.extent;
    const double* gt = place.gt;
    const double toLevel = std::ldexp(1.0, source.finerLevels - o.laid.level);
    const double xs[] = {(e.west - gt[0]) / gt[1] - 0.5, (e.east - gt[0]) / gt[1] - 0.5};
    const double zs[] = {(e.north - gt[3]) / gt[5] - 0.5, (e.south - gt[3]) / gt[5] - 0.5};
    const LandLayout& layout = source.layout;
    const int lastX = LevelSamples(layout.width, o.laid.level) - 1,
              lastZ = LevelSamples(layout.height, o.laid.level) - 1;
    auto clamp = [](double v, int last) { return int(std::clamp(v, -1.0, double(last) + 1)); };
    const int xa = clamp(std::floor(std::min(xs[0], xs[1]) * toLevel) - 1, lastX),
              xb = clamp(std::ceil(std::max(xs[0], xs[1]) * toLevel) + 1, lastX);
    const int za = clamp(std::floor(std::min(zs[0], zs[1]) * toLevel) - 1, lastZ),
              zb = clamp(std::ceil(std::max(zs[0], zs[1]) * toLevel) + 1, lastZ);
    o.laid.x0 = std::max(xa, 0), o.laid.z0 = std::max(za, 0);
    width = std::min(xb, lastX) - o.laid.x0 + 1, height = std::min(zb, lastZ) - o.laid.z0 + 1;
    return width > 0 && height > 0;
}

// The view's pixel p lies on level sample x0 + p.
void ViewGeoTransform(const FirstPlace& place, int finerLevels, const LaidSource& laid, double* view) {
    const double* gt = place.gt;
    const double step = std::ldexp(1.0, laid.level - finerLevels);
    view[1] = gt[1] * step, view[2] = 0, view[4] = 0, view[5] = gt[5] * step;
    view[0] = gt[0] + 0.5 * gt[1] + (laid.x0 - 0.5) * view[1];
    view[3] = gt[3] + 0.5 * gt[5] + (laid.z0 - 0.5) * view[5];
}

GDALWarpOptions* WarpOptions(GDALDatasetH raster, void* transformer) {
    GDALWarpOptions* o = GDALCreateWarpOptions();
    o->hSrcDS = raster;
    o->nBandCount = 1;
    o->panSrcBands = static_cast<int*>(CPLMalloc(sizeof(int)));
    o->panDstBands = static_cast<int*>(CPLMalloc(sizeof(int)));
    o->panSrcBands[0] = 1, o->panDstBands[0] = 1;
    o->nDstAlphaBand = 2;
    o->eWorkingDataType = GDT_Float64;
    o->eResampleAlg = GRA_Bilinear;
    o->pfnTransformer = GDALApproxTransform;
    o->pTransformerArg = transformer;
    o->papszWarpOptions = CSLSetNameValue(o->papszWarpOptions, "INIT_DEST", "0");
    o->papszWarpOptions = CSLSetNameValue(o->papszWarpOptions, "DST_ALPHA_MAX", "255");
    int hasNoData = 0;
    const double noData = GDALGetRasterNoDataValue(GDALGetRasterBand(raster, 1), &hasNoData);
    if (hasNoData) {
        o->padfSrcNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double)));
        o->padfSrcNoDataReal[0] = noData;
    }
    return o;
}

bool WarpOnto(const Opened& o, const FirstPlace& place, const double* gt, int width, int height,
              const std::string& path, std::string& error) {
    CPLStringList options;
    if (!place.wkt.empty()) options.SetNameValue("DST_SRS", place.wkt.c_str());
    GDALDatasetH raster = o.elevation.file.get();
    void* transformer = GDALCreateGenImgProjTransformer2(raster, nullptr, options.List());
    if (transformer == nullptr)
        return error = o.laid.path + " cannot be placed on the land: " + GdalReason("unknown reason"), false;
    double viewGt[6];
    std::copy(gt, gt + 6, viewGt);
    GDALSetGenImgProjTransformerDstGeoTransform(transformer, viewGt);
    void* approximate = GDALCreateApproxTransformer(GDALGenImgProjTransform, transformer, 0.125);
    GDALApproxTransformerOwnsSubtransformer(approximate, TRUE);
    GDALWarpOptions* warp = WarpOptions(raster, approximate);
    OwnedDataset view(GDALCreateWarpedVRT(raster, width, height, viewGt, warp));
    GDALDestroyWarpOptions(warp);
    if (!view) {
        GDALDestroyTransformer(approximate);
        return error = "a view of " + o.laid.path + " cannot be made: " + GdalReason("unknown reason"), false;
    }
    if (!WriteView(view.get(), path))
        return error = "a view of " + o.laid.path + " cannot be written to " + path, false;
    return true;
}

// Made once for the first raster's grid, the raster and the view's grid.
bool MakeView(const LandSource& source, const FirstPlace& place, Opened& o, std::string& error) {
    int width = 0, height = 0;
    if (!PlaceView(source, place, o, width, height))
        return error = o.laid.path + " does not overlap " + source.options.path + ": it lies elsewhere on Earth", false;
    double gt[6];
    ViewGeoTransform(place, source.finerLevels, o.laid, gt);
    std::string first;
    if (!CacheFileFor(source.openName, "", first, error)) return false;
    std::string key = first + "|" + std::to_string(width) + "x" + std::to_string(height);
    for (double v : gt) {
        char text[32];
        std::snprintf(text, sizeof text, "|%.17g", v);
        key += text;
    }
    if (!CacheFileFor(o.elevation.input, "-laid-" + Fingerprint(key) + ".vrt", o.laid.openName, error)) return false;
    VSIStatBufL stat;
    if (VSIStatL(o.laid.openName.c_str(), &stat) == 0) return true;
    return WarpOnto(o, place, gt, width, height, o.laid.openName, error);
}

// Bilinear refinement: level samples [x0, x0 + columns) × [z0, z0 + rows)
// of a grid `ratio` times finer than `coarse`, whose first sample is
// (coarseX0, coarseZ0) and which holds the samples around them. Terms of
// no weight are left out, so a sample on a coarse one is that sample.
void Refine(const std::vector<double>& coarse, int coarseX0, int coarseZ0, int coarseColumns, int ratio, int x0, int z0,
            int columns, int rows, std::vector<double>& out) {
    out.assign(size_t(columns) * rows, 0.0);
    for (int j = 0; j < rows; ++j) {
        const int cz = FloorDiv(z0 + j, ratio);
        const double fz = double(z0 + j - cz * ratio) / ratio;
        for (int i = 0; i < columns; ++i) {
            const int cx = FloorDiv(x0 + i, ratio);
            const double fx = double(x0 + i - cx * ratio) / ratio;
            double sum = 0;
            for (int dz = 0; dz < 2; ++dz)
                for (int dx = 0; dx < 2; ++dx) {
                    const double w = (dx ? fx : 1 - fx) * (dz ? fz : 1 - fz);
                    if (w > 0) sum += w * coarse[size_t(cz + dz - coarseZ0) * coarseColumns + (cx + dx - coarseX0)];
                }
            out[size_t(j) * columns + i] = sum;
        }
    }
}

// The window of coarse samples that refinement onto [x0, x0 + count) needs.
void CoarseSpan(int x0, int count, int ratio, int& first, int& span) {
    first = FloorDiv(x0, ratio);
    span = FloorDiv(x0 + count - 1, ratio) + 2 - first;
}

bool ReadFirst(StackReader& r, int level, int x0, int z0, int columns, int rows, std::vector<double>& metres,
               std::string& error) {
    if (level >= r.finerLevels) return ReadLevel(r.first, level - r.finerLevels, x0, z0, columns, rows, metres, error);
    const int ratio = 1 << (r.finerLevels - level);
    int cx = 0, cz = 0, cw = 0, ch = 0;
    CoarseSpan(x0, columns, ratio, cx, cw);
    CoarseSpan(z0, rows, ratio, cz, ch);
    std::vector<double> own;
    if (!ReadLevel(r.first, 0, cx, cz, cw, ch, own, error)) return false;
    Refine(own, cx, cz, cw, ratio, x0, z0, columns, rows, metres);
    return true;
}

// Metres of a laid raster's level samples (`stride` view pixels apart), NaN
// where it holds no data, beyond it, and within half a stride of its view's
// edge. Each sample is the view's pixel under it, read through its
// overviews when the stride is more than one.
bool ReadLaid(StackReader::Laid& l, int stride, int x0, int z0, int columns, int rows, std::vector<double>& metres,
              std::string& error) {
    metres.assign(size_t(columns) * rows, NAN);
    // Sample q reads view pixels from q·stride - origin - (stride - 1) / 2 on.
    auto firstInside = [stride](int origin) { return FloorDiv(origin + stride / 2 + stride - 1, stride); };
    auto lastInside = [stride](int origin, int size) { return FloorDiv(origin + size - 1 - stride / 2, stride); };
    const int xa = std::max(x0, firstInside(l.source.x0)),
              xb = std::min(x0 + columns - 1, lastInside(l.source.x0, l.width));
    const int za = std::max(z0, firstInside(l.source.z0)),
              zb = std::min(z0 + rows - 1, lastInside(l.source.z0, l.height));
    if (xa > xb || za > zb) return true;
    const int w = xb - xa + 1, h = zb - za + 1;
    GDALRasterIOExtraArg extra;
    INIT_RASTERIO_EXTRA_ARG(extra);
    extra.eResampleAlg = GRIORA_NearestNeighbour;
    extra.bFloatingPointWindowValidity = TRUE;
    extra.dfXOff = double(xa) * stride - l.source.x0 + 0.5 - 0.5 * stride;
    extra.dfYOff = double(za) * stride - l.source.z0 + 0.5 - 0.5 * stride;
    extra.dfXSize = double(w) * stride, extra.dfYSize = double(h) * stride;
    const int px = int(std::floor(extra.dfXOff)), py = int(std::floor(extra.dfYOff));
    const int pw = int(std::ceil(extra.dfXOff + extra.dfXSize)) - px,
              ph = int(std::ceil(extra.dfYOff + extra.dfYSize)) - py;
    std::vector<double> read(size_t(2) * w * h);
    int bands[] = {1, 2};
    constexpr int kSample = 2 * sizeof(double);
    if (GDALDatasetRasterIOEx(l.view.get(), GF_Read, px, py, pw, ph, read.data(), w, h, GDT_Float64, 2, bands, kSample,
                              GSpacing(kSample) * w, sizeof(double), &extra) != CE_None)
        return error = l.source.path + ": " + GdalReason("a block failed to read"), false;
    for (int z = 0; z < h; ++z)
        for (int x = 0; x < w; ++x) {
            const double* s = &read[2 * (size_t(z) * w + x)];
            if (s[1] >= kAlphaFull / 2 && std::isfinite(s[0]))
                metres[size_t(z + za - z0) * columns + (x + xa - x0)] = s[0] * l.source.scale + l.source.offset;
        }
    return true;
}

// How much of a laid raster shows at each sample (`cellsApart` of its cells
// apart): 0 where it holds no data, rising to 1 at kBlendCells of its cells
// from the nearest sample where it holds none. Samples within `margin` of
// the window's edge only serve the others: every sample a weight depends on
// lies within the margin of it.
std::vector<double> BlendWeights(const std::vector<double>& metres, int columns, int rows, int margin,
                                 double cellsApart) {
    std::vector<double> weights(metres.size(), 1.0);
    if (std::none_of(metres.begin(), metres.end(), [](double m) { return std::isnan(m); })) return weights;
    for (int z = margin; z < rows - margin; ++z)
        for (int x = margin; x < columns - margin; ++x) {
            int nearest = INT_MAX;  // squared samples
            for (int dz = -margin; dz <= margin; ++dz)
                for (int dx = -margin; dx <= margin; ++dx)
                    if (std::isnan(metres[size_t(z + dz) * columns + x + dx]))
                        nearest = std::min(nearest, dx * dx + dz * dz);
            weights[size_t(z) * columns + x] = std::min(1.0, std::sqrt(double(nearest)) * cellsApart / kBlendCells);
        }
    return weights;
}

// A laid raster's weights and weighted metres at level samples
// [x0, x0 + columns) × [z0, z0 + rows) of its own level or a coarser one.
bool WeighLaid(StackReader::Laid& l, int level, int x0, int z0, int columns, int rows, std::vector<double>& weights,
               std::vector<double>& weighted, std::string& error) {
    const int stride = 1 << (level - l.source.level);
    const int margin = (kBlendCells + stride - 1) / stride;
    const int wide = columns + 2 * margin, high = rows + 2 * margin;
    std::vector<double> metres;
    if (!ReadLaid(l, stride, x0 - margin, z0 - margin, wide, high, metres, error)) return false;
    const std::vector<double> all = BlendWeights(metres, wide, high, margin, stride);
    weights.resize(size_t(columns) * rows), weighted.resize(weights.size());
    for (int z = 0; z < rows; ++z)
        for (int x = 0; x < columns; ++x) {
            const size_t from = size_t(z + margin) * wide + x + margin, to = size_t(z) * columns + x;
            const bool holds = !std::isnan(metres[from]);
            weights[to] = holds ? all[from] : 0.0;
            weighted[to] = holds ? all[from] * metres[from] : 0.0;
        }
    return true;
}

// Whether level samples [x0, x0 + columns) × [z0, z0 + rows) come near the
// raster's view: most nodes of a world lie far from a local raster.
bool NearView(const StackReader::Laid& l, int level, int x0, int z0, int columns, int rows) {
    const double toLevel = std::ldexp(1.0, l.source.level - level), margin = kBlendCells + 1;
    auto meets = [&](int first, int count, int origin, int size) {
        return first - margin < (origin + size) * toLevel && first + count + margin > origin * toLevel;
    };
    return meets(x0, columns, l.source.x0, l.width) && meets(z0, rows, l.source.z0, l.height);
}

// Lays a raster over metres: its weighted share over the rest, itself where
// nothing lies under it.
bool LayOver(StackReader::Laid& l, int level, int x0, int z0, int columns, int rows, std::vector<double>& metres,
             std::string& error) {
    if (!NearView(l, level, x0, z0, columns, rows)) return true;
    std::vector<double> weights, weighted;
    if (level >= l.source.level) {
        if (!WeighLaid(l, level, x0, z0, columns, rows, weights, weighted, error)) return false;
    } else {
        const int ratio = 1 << (l.source.level - level);
        int cx = 0, cz = 0, cw = 0, ch = 0;
        CoarseSpan(x0, columns, ratio, cx, cw);
        CoarseSpan(z0, rows, ratio, cz, ch);
        std::vector<double> ownWeights, ownWeighted;
        if (!WeighLaid(l, l.source.level, cx, cz, cw, ch, ownWeights, ownWeighted, error)) return false;
        Refine(ownWeights, cx, cz, cw, ratio, x0, z0, columns, rows, weights);
        Refine(ownWeighted, cx, cz, cw, ratio, x0, z0, columns, rows, weighted);
    }
    for (size_t i = 0; i < metres.size(); ++i) {
        if (!(weights[i] > 0)) continue;
        metres[i] = std::isnan(metres[i]) ? weighted[i] / weights[i] : metres[i] * (1 - weights[i]) + weighted[i];
    }
    return true;
}

}  // namespace

bool LayFurtherRasters(LandSource& source, std::string& error) {
    const std::vector<std::string>& paths = source.options.more.rasters;
    if (paths.empty()) return true;
    FirstPlace place;
    if (!PlaceFirst(source, place, error)) return false;
    std::vector<Opened> opened(paths.size());
    double finest = HUGE_VAL;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (!OpenFurther(paths[i], place, opened[i], error)) return false;
        finest = std::min(finest, opened[i].laid.cell);
    }
    source.finerLevels = FinerLevelsFor(source.layout, finest);
    Subdivide(source.layout, source.finerLevels);
    for (Opened& o : opened) {
        o.laid.level = LevelOfCell(source.layout, o.laid.cell);
        if (!MakeView(source, place, o, error)) return false;
        source.laid.push_back(o.laid);
    }
    std::stable_sort(source.laid.begin(), source.laid.end(),
                     [](const LaidSource& a, const LaidSource& b) { return a.cell > b.cell; });
    return true;
}

bool OpenStack(const LandSource& source, StackReader& r, std::string& error) {
    if (!OpenLevels(source, source.layout.levels - source.finerLevels, r.first, error)) return false;
    r.finerLevels = source.finerLevels;
    r.firstCell = LargerSpacing(source.layout) * double(1 << source.finerLevels);
    r.laid.clear();
    for (const LaidSource& laid : source.laid) {
        StackReader::Laid l;
        l.source = laid;
        l.view.reset(GDALOpenEx(laid.openName.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
        if (!l.view) return error = laid.path + " cannot be opened again: " + GdalReason("unknown reason"), false;
        l.width = GDALGetRasterXSize(l.view.get()), l.height = GDALGetRasterYSize(l.view.get());
        r.laid.push_back(std::move(l));
    }
    return true;
}

bool ReadStack(StackReader& r, int level, int x0, int z0, int columns, int rows, std::vector<double>& metres,
               std::string& error) {
    if (r.laid.empty()) return ReadFirst(r, level, x0, z0, columns, rows, metres, error);
    metres.assign(size_t(columns) * rows, NAN);
    size_t next = 0;
    for (; next < r.laid.size() && r.laid[next].source.cell > r.firstCell; ++next)
        if (!LayOver(r.laid[next], level, x0, z0, columns, rows, metres, error)) return false;
    std::vector<double> first;
    if (!ReadFirst(r, level, x0, z0, columns, rows, first, error)) return false;
    for (size_t i = 0; i < metres.size(); ++i)
        if (!std::isnan(first[i])) metres[i] = first[i];
    for (; next < r.laid.size(); ++next)
        if (!LayOver(r.laid[next], level, x0, z0, columns, rows, metres, error)) return false;
    return true;
}
