// Contents: choosing an image's colour bands, its stretch, where it lies in
// the land's coordinates, its warped view and reading texels from it.
#include "raster/imagery.h"

#include <cpl_string.h>
#include <gdalwarper.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "raster/elevation_grid.h"

namespace {

// The stretch reads at most this many pixels along the image's longer side.
constexpr int kStretchSampleSide = 512;
// Sampled values at the 2nd percentile map to 0 and those at the 98th to 255, so the darkest and
// brightest 2% clip.
constexpr double kLowPercentile = 0.02, kHighPercentile = 0.98;
// The warper puts this in the alpha band where the image lies wholly; a
// texel counts as image where at least half of it does.
constexpr double kAlphaFull = 255;

std::string BandCount(int count) { return std::to_string(count) + (count == 1 ? " band" : " bands"); }

// asked holds 1-based band numbers: exactly three, each from 1 to count, written into im.bands in
// order.
bool TakeAskedBands(const std::vector<int>& asked, int count, Imagery& im, std::string& error) {
    // Each refusal in this file assigns error and returns the value after the comma operator.
    if (asked.size() != 3)
        return error = "imagery takes three band numbers (red, green, blue), not " + std::to_string(asked.size()),
               false;
    for (int i = 0; i < 3; ++i) {
        if (asked[i] < 1 || asked[i] > count)
            return error = im.input + " has " + BandCount(count) + ": there is no band " + std::to_string(asked[i]),
                   false;
        im.bands[i] = asked[i];
    }
    return true;
}

// Red, green and blue by colour interpretation, else the first three colour
// bands; one colour band is grey. The alpha band is never a colour.
bool ChooseBands(const std::vector<int>& asked, Imagery& im, std::string& error) {
    const int count = GDALGetRasterCount(im.file.get());
    // A count of 0 means GDAL opened the dataset but it has no bands.
    if (count == 0) return error = im.input + " holds no raster", false;
    int byInterpretation[3] = {0, 0, 0};
    std::vector<int> colours;
    // Each band is visited once. Alpha bands are set aside, the first one becoming im.alphaBand.
    // Every other band counts as a colour, and bands interpreted as red, green or blue are also
    // recorded in that slot; a later band of the same interpretation overwrites an earlier one.
    for (int b = 1; b <= count; ++b) {
        const GDALColorInterp interpretation = GDALGetRasterColorInterpretation(GDALGetRasterBand(im.file.get(), b));
        if (interpretation == GCI_AlphaBand) {
            if (im.alphaBand == 0) im.alphaBand = b;
            continue;
        }
        if (interpretation >= GCI_RedBand && interpretation <= GCI_BlueBand)
            byInterpretation[interpretation - GCI_RedBand] = b;
        colours.push_back(b);
    }
    // Asked bands win, but only after the scan, so alphaBand is still found for them.
    if (!asked.empty()) return TakeAskedBands(asked, count, im, error);
    // If all three interpretations were found, those bands are used. Otherwise the first three
    // non-alpha bands in band order are used, or a single colour band as grey. Exactly two colour
    // bands, or none besides alpha, are refused. A four-band image with no interpretations gives
    // bands 1, 2 and 3.
    if (std::count(byInterpretation, byInterpretation + 3, 0) == 0)
        std::copy(byInterpretation, byInterpretation + 3, im.bands);
    else if (colours.size() >= 3)
        std::copy(colours.begin(), colours.begin() + 3, im.bands);
    else if (colours.size() == 1)
        std::fill(im.bands, im.bands + 3, colours[0]);
    else
        return error = im.input + " has " + BandCount(count) +
                       " and nothing says which colour they show: give its red, green and blue band numbers",
               false;
    return true;
}

bool CheckNoPalette(const Imagery& im, std::string& error) {
    // Only the three chosen bands are checked; any of them holding palette indices refuses the
    // image.
    for (int b : im.bands)
        if (GDALGetRasterColorInterpretation(GDALGetRasterBand(im.file.get(), b)) == GCI_PaletteIndex)
            return error = im.input + " is a palette image: expand it to red, green and blue first" +
                           " (gdal_translate -expand rgb)",
                   false;
    return true;
}

bool IsGeoreferenced(GDALDatasetH image) {
    double gt[6];
    // Either an affine geotransform or ground control points is enough for the transformer to
    // place the image.
    return GDALGetGeoTransform(image, gt) == CE_None || GDALGetGCPCount(image) > 0;
}

bool WiderThanBytes(const Imagery& im) {
    // A single chosen band that is not unsigned 8-bit makes OpenImagery measure the stretch.
    // All-byte images keep 0..255, which maps each value to itself.
    return std::any_of(im.bands, im.bands + 3,
                       [&](int b) { return GDALGetRasterDataType(GDALGetRasterBand(im.file.get(), b)) != GDT_Byte; });
}

// The valid values of a band, read onto side² pixels at most, through the
// image's overviews and its mask.
bool SampleBand(GDALRasterBandH band, int columns, int rows, std::vector<double>& pool) {
    // Both buffers hold columns × rows, and each band is read whole onto that smaller size, which
    // lets GDAL read from an overview. The mask band is read the same way.
    std::vector<double> values(size_t(columns) * rows);
    std::vector<uint8_t> valid(values.size());
    const int width = GDALGetRasterBandXSize(band), height = GDALGetRasterBandYSize(band);
    if (GDALRasterIO(band, GF_Read, 0, 0, width, height, values.data(), columns, rows, GDT_Float64, 0, 0) != CE_None ||
        GDALRasterIO(GDALGetMaskBand(band), GF_Read, 0, 0, width, height, valid.data(), columns, rows, GDT_Byte, 0,
                     0) != CE_None)
        return false;
    // A sample is kept only where the mask is nonzero and the value is finite. The samples of all
    // three bands go into one shared pool.
    for (size_t i = 0; i < values.size(); ++i)
        if (valid[i] != 0 && std::isfinite(values[i])) pool.push_back(values[i]);
    return true;
}

double Percentile(std::vector<double>& pool, double share) {
    // pool must not be empty, which MeasureStretch checks. nth_element partly reorders pool and
    // puts the value of that rank at `at`. With 1001 samples and share 0.02, the index is
    // lround(20) = 20.
    const auto at = pool.begin() + std::lround(share * double(pool.size() - 1));
    std::nth_element(pool.begin(), at, pool.end());
    return *at;
}

bool MeasureStretch(Imagery& im, std::string& error) {
    const int width = GDALGetRasterXSize(im.file.get()), height = GDALGetRasterYSize(im.file.get());
    // shrink brings the longer side down to at most 512. A 4000 × 1000 image gives shrink 7.8125
    // and 512 × 128 samples per band; an image within 512 keeps its size.
    const double shrink = std::max(1.0, double(std::max(width, height)) / kStretchSampleSide);
    const int columns = std::max(1, int(width / shrink)), rows = std::max(1, int(height / shrink));
    std::vector<double> pool;
    for (int b : im.bands)
        if (!SampleBand(GDALGetRasterBand(im.file.get(), b), columns, rows, pool))
            return error = "reading " + im.input + " failed: " + GdalReason("unknown reason"), false;
    // With no valid sample at all, the default stretch of 0..255 stays.
    if (pool.empty()) return true;
    im.stretch.low = Percentile(pool, kLowPercentile);
    im.stretch.high = Percentile(pool, kHighPercentile);
    // When high is not above low (a flat image), the range is widened to one unit so that Channel
    // never divides by zero.
    if (!(im.stretch.high > im.stretch.low)) im.stretch.high = im.stretch.low + 1;
    return true;
}

// From a raster's pixels to wkt's coordinates (no reprojection when either
// side has no coordinate system).
void* RasterTransformer(GDALDatasetH raster, const std::string& wkt) {
    CPLStringList options;
    if (!wkt.empty()) options.SetNameValue("DST_SRS", wkt.c_str());
    // The caller owns the transformer returned here and must destroy it, directly or through a
    // transformer that owns it.
    return GDALCreateGenImgProjTransformer2(raster, nullptr, options.List());
}
void* ImageTransformer(const Imagery& im, const std::string& wkt) { return RasterTransformer(im.file.get(), wkt); }

GDALWarpOptions* ViewOptions(const Imagery& im, void* transformer) {
    // Bands 1 to 3 of the view receive the chosen bands in red, green, blue order, and band 4 is
    // the destination alpha. The transformer is stored in the options, not copied.
    GDALWarpOptions* o = GDALCreateWarpOptions();
    o->hSrcDS = im.file.get();
    o->nBandCount = 3;
    o->panSrcBands = static_cast<int*>(CPLMalloc(3 * sizeof(int)));
    o->panDstBands = static_cast<int*>(CPLMalloc(3 * sizeof(int)));
    for (int i = 0; i < 3; ++i) o->panSrcBands[i] = im.bands[i], o->panDstBands[i] = i + 1;
    // 0 here means the image has no alpha band of its own.
    o->nSrcAlphaBand = im.alphaBand;
    o->nDstAlphaBand = 4;
    // Fractions kept until the stretch, so 8-bit bands round once.
    o->eWorkingDataType = GDT_Float32;
    o->eResampleAlg = GRA_Bilinear;
    o->pfnTransformer = GDALApproxTransform;
    o->pTransformerArg = transformer;
    // INIT_DEST 0 leaves colour and alpha at 0 wherever no source pixel lands. DST_ALPHA_MAX 255
    // makes full coverage read as 255, the kAlphaFull that Texel tests against.
    o->papszWarpOptions = CSLSetNameValue(o->papszWarpOptions, "INIT_DEST", "0");
    o->papszWarpOptions = CSLSetNameValue(o->papszWarpOptions, "DST_ALPHA_MAX", "255");
    for (int i = 0; i < 3; ++i) {
        int hasNoData = 0;
        const double noData = GDALGetRasterNoDataValue(GDALGetRasterBand(im.file.get(), im.bands[i]), &hasNoData);
        if (!hasNoData) continue;
        // The no-data array is allocated only when some chosen band declares a value. Its slots
        // start as NaN, and only bands with a no-data value overwrite theirs.
        if (o->padfSrcNoDataReal == nullptr) {
            o->padfSrcNoDataReal = static_cast<double*>(CPLMalloc(3 * sizeof(double)));
            std::fill(o->padfSrcNoDataReal, o->padfSrcNoDataReal + 3, NAN);
        }
        o->padfSrcNoDataReal[i] = noData;
    }
    return o;
}

uint32_t Channel(double value, const Stretch& s) {
    // With a stretch of 100..1100, a value of 600 gives (600 − 100) × 255 / 1000 = 127.5, which
    // rounds to 128. Values outside the range clamp to 0 or 255.
    const double scaled = (value - s.low) * 255 / (s.high - s.low);
    return uint32_t(std::lround(std::clamp(scaled, 0.0, 255.0)));
}

uint32_t Texel(const double* rgba, const Stretch& s) {
    // An alpha below 127.5 (or NaN) gives the fully transparent texel 0. Otherwise the channels
    // are packed red in the lowest byte, then green and blue, with alpha 255 in the top byte.
    if (!(rgba[3] >= kAlphaFull / 2)) return 0;
    return Channel(rgba[0], s) | Channel(rgba[1], s) << 8 | Channel(rgba[2], s) << 16 | 0xff000000u;
}

// The image opened with its colour bands chosen: all OpenImagery checks
// but the stretch, which reads pixels.
bool OpenColourBands(const std::string& input, const std::vector<int>& bands, Imagery& im, std::string& error) {
    // CheckReadable goes first, so a missing path or a pipe fails with its one line before GDAL is
    // asked.
    if (!CheckReadable(input, error)) return false;
    // im is reset so that no dataset, bands or alpha band from an earlier open survive.
    im = Imagery{};
    im.input = input;
    // Opened by its absolute name, which a view written elsewhere records.
    im.file.reset(
        GDALOpenEx(AbsoluteName(input).c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
    if (!im.file)
        return error = input + " is not a raster GDAL can read (" + GdalReason("no driver took it") + ")", false;
    if (!ChooseBands(bands, im, error) || !CheckNoPalette(im, error)) return false;
    if (!IsGeoreferenced(im.file.get()))
        return error = input + " has no georeferencing (no geotransform nor control points): it cannot be placed",
               false;
    return true;
}

}  // namespace

bool OpenImagery(const std::string& input, const std::vector<int>& bands, Imagery& im, std::string& error) {
    // The stretch is measured only for bands wider than bytes, and only after every open check has
    // passed.
    return OpenColourBands(input, bands, im, error) && (!WiderThanBytes(im) || MeasureStretch(im, error));
}

bool CheckImagery(const std::string& input, const std::vector<int>& bands, std::string& error) {
    // A temporary Imagery: the dataset closes on return and no pixel is read.
    Imagery im;
    return OpenColourBands(input, bands, im, error);
}

bool LocateImagery(const Imagery& im, const std::string& wkt, ImageFootprint& footprint, std::string& error) {
    return LocateRaster(im.file.get(), im.input, wkt, footprint, error);
}

bool LocateRaster(GDALDatasetH raster, const std::string& input, const std::string& wkt, ImageFootprint& footprint,
                  std::string& error) {
    // GDALSuggestedWarpOutput2 carries the raster's pixels through this transformer and returns a
    // north-up geotransform, its size, and an extent ordered min x, min y, max x, max y. That
    // order is rearranged below into west, east, south, north.
    void* transformer = RasterTransformer(raster, wkt);
    if (transformer == nullptr)
        return error = input + " cannot be placed on the land: " + GdalReason("unknown reason"), false;
    double gt[6], extent[4];
    int columns = 0, rows = 0;
    const CPLErr located =
        GDALSuggestedWarpOutput2(raster, GDALGenImgProjTransform, transformer, gt, &columns, &rows, extent, 0);
    // The transformer is destroyed before the result is checked, so it is freed on both paths.
    GDALDestroyGenImgProjTransformer(transformer);
    if (located != CE_None)
        return error = input + " cannot be placed on the land: " + GdalReason("unknown reason"), false;
    footprint.extent = Extent{extent[0], extent[2], extent[1], extent[3]};
    footprint.cellX = gt[1];
    // A north-up gt[5] is negative, hence the fabs for the cell height.
    footprint.cellY = std::fabs(gt[5]);
    return true;
}

OwnedDataset WarpImagery(const Imagery& im, const std::string& wkt, const double geoTransform[6], int width, int height,
                         const std::string& path, std::string& error) {
    void* transformer = ImageTransformer(im, wkt);
    if (transformer == nullptr)
        return error = im.input + " cannot be placed on the land: " + GdalReason("unknown reason"), nullptr;
    double gt[6];
    std::copy(geoTransform, geoTransform + 6, gt);
    // The transformer's destination is set to the requested grid, so the view's pixels are exactly
    // geoTransform's cells.
    GDALSetGenImgProjTransformerDstGeoTransform(transformer, gt);
    // GDAL's usual error bound of an eighth of a pixel.
    void* approximate = GDALCreateApproxTransformer(GDALGenImgProjTransform, transformer, 0.125);
    // The approximate transformer now owns the exact one, so destroying it frees both.
    GDALApproxTransformerOwnsSubtransformer(approximate, TRUE);
    GDALWarpOptions* options = ViewOptions(im, approximate);
    OwnedDataset view(GDALCreateWarpedVRT(im.file.get(), width, height, gt, options));
    GDALDestroyWarpOptions(options);
    // The transformer is destroyed here only when no view was made; otherwise it stays alive with
    // the view.
    if (!view) {
        GDALDestroyTransformer(approximate);
        return error = "a view of " + im.input + " cannot be made: " + GdalReason("unknown reason"), nullptr;
    }
    // If writing fails, null is returned and the view closes as it goes out of scope.
    if (!path.empty() && !WriteView(view.get(), path))
        return error = "a view of " + im.input + " cannot be written to " + path, nullptr;
    return view;
}

bool WriteView(GDALDatasetH view, const std::string& path) {
    // A VRT with a name writes itself there: under a partial name first.
    const std::string partial = PartialName(path);
    // The VRT's description is its file name. Flushing writes it under the partial name, then the
    // real name is restored before the rename moves the finished file onto path.
    GDALSetDescription(view, partial.c_str());
    GDALFlushCache(view);
    GDALSetDescription(view, path.c_str());
    return PutInPlace(partial, path);
}

bool ReadImageTexels(GDALDatasetH view, const Window& window, int columns, int rows, const Stretch& stretch,
                     std::vector<uint32_t>& texels, std::string& error) {
    GDALRasterIOExtraArg extra;
    INIT_RASTERIO_EXTRA_ARG(extra);
    extra.eResampleAlg = GRIORA_NearestNeighbour;
    extra.bFloatingPointWindowValidity = TRUE;
    extra.dfXOff = window.x, extra.dfYOff = window.y;
    extra.dfXSize = window.width, extra.dfYSize = window.height;
    // The whole-pixel window covers the fractional one: the start is floored and the end ceiled.
    // For example, x 2.5 with width 3 reads pixels 2 up to x1 = ceil(5.5) = 6.
    const int x0 = int(std::floor(window.x)), y0 = int(std::floor(window.y));
    const int x1 = int(std::ceil(window.x + window.width)), y1 = int(std::ceil(window.y + window.height));
    // The buffer is pixel-interleaved. Each texel's four doubles sit together, so the pixel
    // spacing is four doubles, the line spacing is columns texels, and the band spacing is one
    // double.
    std::vector<double> rgba(size_t(4) * columns * rows);
    int bands[] = {1, 2, 3, 4};
    constexpr int kTexel = 4 * sizeof(double);
    if (GDALDatasetRasterIOEx(view, GF_Read, x0, y0, x1 - x0, y1 - y0, rgba.data(), columns, rows, GDT_Float64, 4,
                              bands, kTexel, GSpacing(kTexel) * columns, sizeof(double), &extra) != CE_None)
        return error = GdalReason("the imagery failed to read"), false;
    texels.resize(size_t(columns) * rows);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = Texel(&rgba[4 * i], stretch);
    return true;
}
