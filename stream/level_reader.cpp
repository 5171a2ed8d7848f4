#include "stream/level_reader.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// The factor of an overview, when it is the power of two whose size GDAL
// gives it (rounded up); 0 otherwise.
int PowerOfTwoFactor(GDALRasterBandH overview, int width, int height, int levels) {
    for (int level = 1; level < levels; ++level)
        if (GDALGetRasterBandXSize(overview) == LevelSamples(width, level) &&
            GDALGetRasterBandYSize(overview) == LevelSamples(height, level))
            return level;
    return 0;
}

void ChooseBands(LevelReader& r, int levels) {
    GDALRasterBandH base = GDALGetRasterBand(r.dataset.get(), 1);
    std::vector<GDALRasterBandH> byLevel(levels, nullptr);
    byLevel[0] = base;
    for (int i = 0; i < GDALGetOverviewCount(base); ++i) {
        GDALRasterBandH overview = GDALGetOverview(base, i);
        const int level = PowerOfTwoFactor(overview, r.width, r.height, levels);
        if (level > 0) byLevel[level] = overview;
    }
    r.levels.resize(levels);
    int finer = 0;
    for (int level = 0; level < levels; ++level) {
        if (byLevel[level] != nullptr) finer = level;
        r.levels[level] = {byLevel[finer], 1 << (level - finer)};
    }
}

// One read of the window when the band holds the level's own samples;
// otherwise a pixel at a time, so that a sample never depends on the window
// it was read with and neighbouring nodes agree on their shared edge.
CPLErr ReadWindow(const LevelReader::Level& l, int x0, int z0, int columns, int rows, double* out, int lineSpace) {
    if (l.stride == 1)
        return GDALRasterIO(l.band, GF_Read, x0, z0, columns, rows, out, columns, rows, GDT_Float64, 0,
                            lineSpace * int(sizeof(double)));
    for (int z = 0; z < rows; ++z)
        for (int x = 0; x < columns; ++x) {
            const CPLErr e = GDALRasterIO(l.band, GF_Read, (x0 + x) * l.stride, (z0 + z) * l.stride, 1, 1,
                                          out + size_t(z) * lineSpace + x, 1, 1, GDT_Float64, 0, 0);
            if (e != CE_None) return e;
        }
    return CE_None;
}

// The window as the raster holds it: NaN outside.
bool ReadUnwrapped(LevelReader& r, int level, int x0, int z0, int columns, int rows, std::vector<double>& metres,
                   std::string& error) {
    metres.assign(size_t(columns) * rows, NAN);
    const int xa = std::max(x0, 0), xb = std::min(x0 + columns, LevelSamples(r.width, level));
    const int za = std::max(z0, 0), zb = std::min(z0 + rows, LevelSamples(r.height, level));
    if (xa >= xb || za >= zb) return true;
    // An averaged overview's pixel (its own level's band) is read with the
    // pixel before it, to be centred on its sample below.
    const bool averaged = level > 0 && r.levels[level].stride == 1;
    const int xr = averaged ? std::max(xa - 1, 0) : xa, zr = averaged ? std::max(za - 1, 0) : za;
    const int w = xb - xr, h = zb - zr;
    std::vector<double> read(size_t(w) * h);
    if (ReadWindow(r.levels[level], xr, zr, w, h, read.data(), w) != CE_None)
        return error = GdalReason("a block failed to read"), false;
    for (double& v : read) v = (r.hasNoData && v == r.noData) ? NAN : v * r.scale + r.offset;
    // An averaged pixel holds the mean of finest samples q·f to (q + 1)·f - 1,
    // so its centre lies (f - 1) / 2 samples past q·f. Blending in the pixel
    // before it by (f - 1) / 2f per axis puts level sample q on q·f: coarse
    // land lies where the fine land is, not half a coarse cell south-east.
    const double f = double(1 << level), before = averaged ? (f - 1) / (2 * f) : 0.0;
    auto at = [&](int x, int z) { return read[size_t(z - zr) * w + (x - xr)]; };
    for (int z = za; z < zb; ++z)
        for (int x = xa; x < xb; ++x) {
            const int xp = std::max(x - 1, xr), zp = std::max(z - 1, zr);
            const double own = at(x, z);
            const double blended = (1 - before) * ((1 - before) * own + before * at(xp, z)) +
                                   before * ((1 - before) * at(x, zp) + before * at(xp, zp));
            metres[size_t(z - z0) * columns + (x - x0)] = std::isnan(blended) ? own : blended;
        }
    return true;
}

// Level columns [x, x + count) into columns [at, at + count) of a window
// `wide` columns wide.
bool ReadColumnsInto(LevelReader& r, int level, int x, int z0, int at, int count, int rows, int wide,
                     std::vector<double>& metres, std::string& error) {
    std::vector<double> part;
    if (!ReadUnwrapped(r, level, x, z0, count, rows, part, error)) return false;
    for (int z = 0; z < rows; ++z)
        std::copy_n(part.begin() + size_t(z) * count, count, metres.begin() + size_t(z) * wide + at);
    return true;
}

}  // namespace

int LevelSamples(int finestSamples, int level) { return (finestSamples + (1 << level) - 1) >> level; }

bool OpenLevels(const LandSource& source, int levels, LevelReader& r, std::string& error) {
    GDALAllRegister();
    r.dataset.reset(GDALOpenEx(source.openName.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
    if (!r.dataset)
        return error = source.options.path + " cannot be opened again: " + GdalReason("unknown reason"), false;
    r.width = GDALGetRasterXSize(r.dataset.get());
    r.height = GDALGetRasterYSize(r.dataset.get());
    GDALRasterBandH band = GDALGetRasterBand(r.dataset.get(), 1);
    int hasNoData = 0;
    r.noData = GDALGetRasterNoDataValue(band, &hasNoData);
    r.hasNoData = hasNoData != 0;
    // A float band's no-data is often written with fewer digits than the
    // float holds: compare it as the band stores it.
    if (GDALGetRasterDataType(band) == GDT_Float32)
        r.noData = static_cast<float>(std::clamp(r.noData, double(-FLT_MAX), double(FLT_MAX)));
    r.scale = source.scale;
    r.offset = source.offset;
    r.wrapsAround = source.wrapsAround;
    ChooseBands(r, levels);
    return true;
}

bool ReadLevel(LevelReader& r, int level, int x0, int z0, int columns, int rows, std::vector<double>& metres,
               std::string& error) {
    if (!ReadUnwrapped(r, level, x0, z0, columns, rows, metres, error)) return false;
    if (!r.wrapsAround) return true;
    const int across = LevelSamples(r.width, level);
    const int before = std::min(-x0, columns), past = std::min(x0 + columns - across, columns);
    if (before > 0 && !ReadColumnsInto(r, level, x0 + across, z0, 0, before, rows, columns, metres, error))
        return false;
    for (int x = columns - past; x < columns; ++x)
        if (!ReadColumnsInto(r, level, 0, z0, x, 1, rows, columns, metres, error)) return false;
    return true;
}
