// Imagery draped over streamed land: node textures against the image as
// GDAL's warper resamples it, the image's coast on the elevation's sea edge,
// the same image from another coordinate system, the stretch of wide bands,
// texels that neighbours share, alpha outside the footprint, the texture's
// size, and the images that are refused.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

#include "stream/draped_image.h"
#include "tests/support/real_land.h"
#include "tests/stream/stream_test_support.h"

namespace {

using namespace stream_test;

int Channel(uint32_t t, int c) { return int(t >> (8 * c) & 0xff); }
bool Opaque(uint32_t t) { return t >> 24 == 0xff; }

LandOptions Draped(const std::string& land, const std::string& image, std::vector<int> bands) {
    LandOptions options = LandAt(land);
    options.imagePath = image;
    options.imageBands = std::move(bands);
    return options;
}

// The image's texels of every node of every level, as many as the image
// holds, alpha 0 outside its footprint (before the surface puts the tint
// there).
std::vector<NodeGrid> ReadEveryNode(const LandSource& source) {
    ImageReader reader;
    std::string error;
    EXPECT_TRUE(OpenImageReader(source, reader, error)) << error;
    std::vector<NodeGrid> nodes;
    const LandLayout& l = source.layout;
    for (int level = 0; level < l.levels; ++level)
        for (int z = 0; z < l.NodesDown(level); ++z)
            for (int x = 0; x < l.NodesAcross(level); ++x) {
                NodeGrid n;
                n.key = {level, x, z};
                n.textureSide = NodeTextureSide(source, level);
                EXPECT_TRUE(ReadNodeTexture(reader, l, n.key, n.textureSide, n.texture, error)) << error;
                nodes.push_back(std::move(n));
            }
    return nodes;
}

// The land's coordinates of a texel: texel i lies i / (side - 1) of the
// node's span from its west edge, on the finest samples' grid, whose sample
// c is the centre of the land's pixel c.
void TexelPoint(const LandLayout& l, const Ground& land, const NodeGrid& node, double i, double j, double& x,
                double& y) {
    const double span = l.NodeSamples(node.key.level), step = span / (node.textureSide - 1);
    x = land.gt[0] + (node.key.x * span + i * step + 0.5) * land.gt[1];
    y = land.gt[3] + (node.key.z * span + j * step + 0.5) * land.gt[5];
}

// The image's bands as GDAL's warper resamples them, bilinear, onto a node's
// texel points in the land's coordinates: alpha 255 where the image covers
// at least half of the texel's kernel, 0 elsewhere.
std::vector<uint32_t> WarpedByGdal(GDALDatasetH bands, const LandLayout& l, const Ground& land, const NodeGrid& node) {
    const int side = node.textureSide;
    Made grid(GDALCreate(GDALGetDriverByName("MEM"), "", side, side, 4, GDT_Float32, nullptr));
    double west, north, east, south;
    TexelPoint(l, land, node, 0, 0, west, north);
    TexelPoint(l, land, node, 1, 1, east, south);
    double gt[6] = {west - (east - west) / 2, east - west, 0, north - (south - north) / 2, 0, south - north};
    GDALSetGeoTransform(grid.get(), gt);
    GDALSetProjection(grid.get(), land.wkt.c_str());
    Warp("", grid.get(), bands, {"-r", "bilinear", "-dstalpha"});
    std::vector<float> values(size_t(4) * side * side);
    EXPECT_EQ(GDALDatasetRasterIO(grid.get(), GF_Read, 0, 0, side, side, values.data(), side, side, GDT_Float32, 4,
                                  nullptr, 16, 16 * side, 4),
              CE_None);
    std::vector<uint32_t> texels(size_t(side) * side);
    for (size_t i = 0; i < texels.size(); ++i) {
        const float* v = &values[4 * i];
        if (v[3] < 127.5f) continue;
        for (int c = 0; c < 3; ++c) texels[i] |= uint32_t(std::lround(std::clamp(v[c], 0.0f, 255.0f))) << (8 * c);
        texels[i] |= 0xff000000u;
    }
    return texels;
}

// Mean absolute difference per channel over texels opaque in both, and the
// share of texels whose alpha differs.
struct Difference {
    double channel[3] = {0, 0, 0};
    double alphaMismatch = 0;
    size_t compared = 0;
    double Largest() const { return *std::max_element(channel, channel + 3); }
};

Difference Compare(const std::vector<std::vector<uint32_t>>& a, const std::vector<std::vector<uint32_t>>& b) {
    Difference d;
    size_t texels = 0, mismatched = 0;
    for (size_t n = 0; n < a.size(); ++n)
        for (size_t i = 0; i < a[n].size(); ++i) {
            ++texels;
            if (Opaque(a[n][i]) != Opaque(b[n][i])) ++mismatched;
            if (!Opaque(a[n][i]) || !Opaque(b[n][i])) continue;
            ++d.compared;
            for (int c = 0; c < 3; ++c) d.channel[c] += std::abs(Channel(a[n][i], c) - Channel(b[n][i], c));
        }
    for (double& c : d.channel) c /= std::max<size_t>(1, d.compared);
    d.alphaMismatch = double(mismatched) / std::max<size_t>(1, texels);
    return d;
}

std::vector<std::vector<uint32_t>> Textures(const std::vector<NodeGrid>& nodes) {
    std::vector<std::vector<uint32_t>> textures;
    for (const NodeGrid& n : nodes) textures.push_back(n.texture);
    return textures;
}

class DrapedImage : public StreamTest {
protected:
    void SetUp() override {
        StreamTest::SetUp();
        if (!std::filesystem::exists(RealLand(kLandsat)))
            GTEST_SKIP() << "no real land in " << QS_REAL_LAND_DIR << " (scripts/setup.sh unpacks it)";
        GDALAllRegister();
    }

    LandSource Drape(const std::string& image, std::vector<int> bands, const std::string& land = RealLand(kOlinda)) {
        LandSource source;
        std::string error;
        EXPECT_TRUE(OpenLandSource(Draped(land, image, std::move(bands)), source, error)) << error;
        EXPECT_EQ(source.droppedImage, "");
        return source;
    }

    // Landsat moved east.
    std::string ShiftedLandsat(double metres) {
        const Ground g = GroundOf(RealLand(kLandsat));
        auto number = [](double v) { return std::to_string(v); };
        return CopyOf(RealLand(kLandsat), scratch.Path("shifted.tif"),
                      {"-a_ullr", number(g.gt[0] + metres), number(g.gt[3]), number(g.gt[0] + metres + 349 * g.gt[1]),
                       number(g.gt[3] + 352 * g.gt[5])});
    }
};

// Measure: the mean absolute difference per channel between the node
// textures and GDAL's bilinear warp of bands 3, 2, 1 onto the same texel
// points, over texels opaque in both. The same image moved two cells
// (57 m) east differs by far more than the threshold (measured here: 0.000
// per channel, and 10.0 moved).
TEST_F(DrapedImage, NodeTexturesAreTheImageAsGdalResamplesIt) {
    const LandSource source = Drape(RealLand(kLandsat), {3, 2, 1});
    const std::vector<NodeGrid> nodes = ReadEveryNode(source);
    const Ground land = GroundOf(RealLand(kOlinda));
    Made image(GDALOpen(RealLand(kLandsat).c_str(), GA_ReadOnly));
    Made bands = Translate("", image.get(), {"-of", "VRT", "-b", "3", "-b", "2", "-b", "1"});
    std::vector<std::vector<uint32_t>> expected;
    for (const NodeGrid& n : nodes) expected.push_back(WarpedByGdal(bands.get(), source.layout, land, n));

    constexpr double kThreshold = 1.0;  // levels of 255, per channel
    const Difference same = Compare(Textures(nodes), expected);
    EXPECT_GT(same.compared, 200000u);
    EXPECT_LT(same.Largest(), kThreshold);
    EXPECT_LT(same.alphaMismatch, 0.01);

    const Difference shifted =
        Compare(Textures(ReadEveryNode(Drape(ShiftedLandsat(2 * kLandsatCell), {3, 2, 1}))), expected);
    EXPECT_GT(shifted.Largest(), 4 * kThreshold);
}

// A sample with one of the other side (sea or land) within two samples.
bool OnTheShore(const Elevations& e, int column, int row) {
    for (int z = std::max(0, row - 2); z <= std::min(e.height - 1, row + 2); ++z)
        for (int x = std::max(0, column - 2); x <= std::min(e.width - 1, column + 2); ++x)
            if (IsSea(e.At(x, z)) != IsSea(e.At(column, row))) return true;
    return false;
}

// Bands 4, 3, 2 put the near-infrared in red: water absorbs it (the open
// sea about 16, land about 68 on average).
bool WaterColoured(uint32_t texel) { return Opaque(texel) && Channel(texel, 0) < 30; }

// The share of water-coloured texels under the shore's sea samples and under
// its land samples, each sample's texel the one at its vertex.
struct Shares {
    double sea = 0, land = 0;
};

Shares WaterAlongTheShore(const std::vector<NodeGrid>& nodes, const Elevations& e) {
    long counted[2] = {0, 0}, water[2] = {0, 0};
    for (const NodeGrid& n : nodes) {
        if (n.key.level != 0) continue;
        const int step = (n.textureSide - 1) / kNodeQuads;
        for (int j = 0; j < kNodeSide; ++j)
            for (int i = 0; i < kNodeSide; ++i) {
                const int column = n.key.x * kNodeQuads + i, row = n.key.z * kNodeQuads + j;
                if (column >= e.width || row >= e.height || !OnTheShore(e, column, row)) continue;
                const int side = IsSea(e.At(column, row)) ? 0 : 1;
                ++counted[side];
                water[side] += WaterColoured(n.texture[size_t(j * step) * n.textureSide + i * step]);
            }
    }
    EXPECT_GT(counted[0], 100);
    EXPECT_GT(counted[1], 100);
    return Shares{double(water[0]) / std::max(1L, counted[0]), double(water[1]) / std::max(1L, counted[1])};
}

// Measure: along the shore (samples within two of the other side), the share
// of sea samples (elevation <= 0) whose texel is water-coloured, against the
// same share among land samples. The image moved three of the elevation's
// cells (270 m) east no longer meets the shore (measured here: sea 0.66 and
// land 0.07 in place, sea 0.05 moved).
TEST_F(DrapedImage, TheImagesCoastMeetsTheElevationsSeaEdge) {
    const Elevations olinda = ReadElevations(RealLand(kOlinda));
    const Shares placed = WaterAlongTheShore(ReadEveryNode(Drape(RealLand(kLandsat), {4, 3, 2})), olinda);
    EXPECT_GT(placed.sea, 0.5);
    EXPECT_LT(placed.land, 0.15);
    const Shares shifted = WaterAlongTheShore(ReadEveryNode(Drape(ShiftedLandsat(270), {4, 3, 2})), olinda);
    EXPECT_LT(shifted.sea, 0.5);
}

// Measure: the mean absolute difference per channel between the drapes of
// Landsat in its own UTM zone and of a copy that GDAL warped to WGS 84
// degrees (bilinear, with an alpha band), over texels opaque in both
// (measured here: 1.3, 0.95 and 0.87, twice resampled; moved two cells, 10).
TEST_F(DrapedImage, AnImageInDegreesDrapesToTheSamePlace) {
    const std::vector<NodeGrid> utm = ReadEveryNode(Drape(RealLand(kLandsat), {3, 2, 1}));
    const std::string degrees = scratch.Path("degrees.tif");
    {
        Made image(GDALOpen(RealLand(kLandsat).c_str(), GA_ReadOnly));
        Warp(degrees, nullptr, image.get(), {"-t_srs", "EPSG:4326", "-r", "bilinear", "-dstalpha"});
    }
    const Difference d = Compare(Textures(utm), Textures(ReadEveryNode(Drape(degrees, {3, 2, 1}))));
    EXPECT_GT(d.compared, 200000u);
    EXPECT_LT(d.Largest(), 3.0);
    EXPECT_LT(d.alphaMismatch, 0.02);
}

// A UInt16 copy of Landsat scaled by 100 gets the stretch from the 2nd to the
// 98th percentile of its three bands (100 times those of the 8-bit pixels)
// and drapes as the 8-bit image under that stretch, within its rounding.
TEST_F(DrapedImage, WideBandsAreStretchedFromThe2ndToThe98thPercentile) {
    const std::string wide =
        CopyOf(RealLand(kLandsat), scratch.Path("wide.tif"), {"-ot", "UInt16", "-scale", "0", "255", "0", "25500"});
    const LandSource stretched = Drape(wide, {3, 2, 1});
    std::vector<double> pixels;
    {
        Made image(GDALOpen(RealLand(kLandsat).c_str(), GA_ReadOnly));
        for (int band : {3, 2, 1}) {
            std::vector<double> values(349 * 352);
            ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(image.get(), band), GF_Read, 0, 0, 349, 352, values.data(), 349,
                                   352, GDT_Float64, 0, 0),
                      CE_None);
            pixels.insert(pixels.end(), values.begin(), values.end());
        }
    }
    std::sort(pixels.begin(), pixels.end());
    const double low = pixels[std::lround(0.02 * (pixels.size() - 1))];
    const double high = pixels[std::lround(0.98 * (pixels.size() - 1))];
    EXPECT_NEAR(stretched.stretchLow, 100 * low, 100);
    EXPECT_NEAR(stretched.stretchHigh, 100 * high, 100);

    // Undone, the stretch gives back the 8-bit values, within the rounding of
    // both drapes (measured here: 0.26 on average); values it clipped (3 %)
    // tell nothing.
    const std::vector<NodeGrid> narrow = ReadEveryNode(Drape(RealLand(kLandsat), {3, 2, 1}));
    const std::vector<NodeGrid> wideNodes = ReadEveryNode(stretched);
    const double perLevel = (stretched.stretchHigh - stretched.stretchLow) / 255;
    double sum = 0;
    long compared = 0, clipped = 0;
    for (size_t n = 0; n < narrow.size(); ++n)
        for (size_t i = 0; i < narrow[n].texture.size(); ++i) {
            const uint32_t original = narrow[n].texture[i], texel = wideNodes[n].texture[i];
            ASSERT_EQ(Opaque(original), Opaque(texel));
            if (!Opaque(texel)) continue;
            for (int c = 0; c < 3; ++c) {
                const int v = Channel(texel, c);
                if (v == 0 || v == 255) {
                    ++clipped;
                    continue;
                }
                sum += std::fabs((v * perLevel + stretched.stretchLow) / 100 - Channel(original, c));
                ++compared;
            }
        }
    EXPECT_GT(compared, 500000);
    EXPECT_LT(sum / compared, 0.5);
    EXPECT_LT(double(clipped) / (compared + clipped), 0.1);
}

// Texels whose ground point lies more than a Landsat cell outside its
// footprint are transparent, those more than a cell inside are opaque.
TEST_F(DrapedImage, OutsideTheFootprintAlphaIsZero) {
    const LandSource source = Drape(RealLand(kLandsat), {3, 2, 1});
    const Ground land = GroundOf(RealLand(kOlinda)), image = GroundOf(RealLand(kLandsat));
    const double west = image.gt[0], north = image.gt[3];
    const double east = west + 349 * image.gt[1], south = north + 352 * image.gt[5];
    long inside = 0, outside = 0, wrong = 0;
    for (const NodeGrid& n : ReadEveryNode(source))
        for (int j = 0; j < n.textureSide; ++j)
            for (int i = 0; i < n.textureSide; ++i) {
                double x, y;
                TexelPoint(source.layout, land, n, i, j, x, y);
                const double m = kLandsatCell;
                const bool in = x > west + m && x < east - m && y > south + m && y < north - m;
                const bool out = x < west - m || x > east + m || y < south - m || y > north + m;
                const bool opaque = Opaque(n.texture[size_t(j) * n.textureSide + i]);
                inside += in, outside += out;
                wrong += (in && !opaque) || (out && opaque);
            }
    EXPECT_GT(inside, 100000);
    EXPECT_GT(outside, 10000);
    EXPECT_EQ(wrong, 0);
}

// A small image written with GDAL: bands of value(column, row, band) as
// stored, row 0 north.
struct Image {
    int width = 0, height = 0, bands = 3;
    std::vector<double> geoTransform;  // empty: none
    std::function<double(int column, int row, int band)> value = [](int, int, int) { return 128.0; };
    std::vector<int> overviews;
    bool palette = false;  // one band of colour indices
};

std::string WriteImage(const std::string& path, const Image& im) {
    GDALAllRegister();
    Made dataset(
        GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), im.width, im.height, im.bands, GDT_Byte, nullptr));
    EXPECT_TRUE(dataset) << path;
    if (!dataset) return path;
    if (!im.geoTransform.empty()) GDALSetGeoTransform(dataset.get(), const_cast<double*>(im.geoTransform.data()));
    std::vector<uint8_t> values(size_t(im.width) * im.height);
    for (int b = 1; b <= im.bands; ++b) {
        for (int row = 0; row < im.height; ++row)
            for (int column = 0; column < im.width; ++column)
                values[size_t(row) * im.width + column] = uint8_t(im.value(column, row, b));
        EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(dataset.get(), b), GF_Write, 0, 0, im.width, im.height, values.data(),
                               im.width, im.height, GDT_Byte, 0, 0),
                  CE_None);
    }
    if (im.palette) {
        GDALColorTableH table = GDALCreateColorTable(GPI_RGB);
        const GDALColorEntry red{255, 0, 0, 255};
        GDALSetColorEntry(table, 0, &red);
        GDALSetRasterColorTable(GDALGetRasterBand(dataset.get(), 1), table);
        GDALDestroyColorTable(table);
    }
    if (!im.overviews.empty()) {
        EXPECT_EQ(GDALBuildOverviews(dataset.get(), "AVERAGE", int(im.overviews.size()),
                                     const_cast<int*>(im.overviews.data()), 0, nullptr, nullptr, nullptr),
                  CE_None);
    }
    return path;
}

// Land of side² samples 10 m apart from (500000, 5000000), in no named
// coordinate system (an image without one lies in the same coordinates).
constexpr double kWest = 500000, kNorth = 5000000, kLandCell = 10;

std::string WriteLand(const TempDir& folder, int side, bool placed = true) {
    Raster land;
    land.width = land.height = side;
    land.value = Slopes;
    if (placed) land.geoTransform = {kWest, kLandCell, 0, kNorth, 0, -kLandCell};
    return WriteRaster(folder.Path(placed ? "land.tif" : "unplaced.tif"), land);
}

// Noise, so that no texel equals its neighbour by chance of a smooth image.
double Noise(int column, int row, int band) {
    return double((uint32_t(column * 7919 + row * 104729 + band * 31337) * 2654435761u) >> 24);
}

// Noise 32 times finer than land of 65² samples, over its north-west part,
// its pixels centred on the land's samples and every 32nd between them:
// level 0 reads every 2nd pixel of the view, level 1 every 4th, through the
// image's overviews when it has them.
constexpr double kNoiseCell = kLandCell / 32;

LandSource DrapeNoise(const TempDir& folder, std::vector<int> overviews) {
    Image noise;
    noise.width = noise.height = 1560;
    noise.geoTransform = {kWest - kNoiseCell / 2, kNoiseCell, 0, kNorth + kNoiseCell / 2, 0, -kNoiseCell};
    noise.value = Noise;
    noise.overviews = overviews;
    const std::string image = folder.Path("noise" + std::to_string(overviews.size()) + ".tif");
    LandSource source;
    std::string error;
    EXPECT_TRUE(OpenLandSource(Draped(WriteLand(folder, 65), WriteImage(image, noise), {}), source, error)) << error;
    EXPECT_DOUBLE_EQ(source.imageCell, kNoiseCell);
    return source;
}

// The nodes of a level in rows, row 0 north.
std::vector<const NodeGrid*> LevelNodes(const std::vector<NodeGrid>& nodes, int level) {
    std::vector<const NodeGrid*> out;
    for (const NodeGrid& n : nodes)
        if (n.key.level == level) out.push_back(&n);
    return out;
}

// Edge texels agree bit for bit, over the image and beside it, read through
// the image's overviews or not.
TEST_F(StreamTest, NeighbouringNodesShareTheirEdgeTexels) {
    for (const std::vector<int>& overviews : {std::vector<int>{2, 4, 8, 16}, std::vector<int>{}}) {
        const LandSource source = DrapeNoise(scratch, overviews);
        const std::vector<NodeGrid> nodes = ReadEveryNode(source);
        const LandLayout& l = source.layout;
        long opaque = 0, clear = 0, differing = 0;
        auto compare = [&](uint32_t a, uint32_t b) {
            differing += a != b;
            (Opaque(a) ? opaque : clear) += 1;
        };
        for (int level = 0; level < l.levels; ++level) {
            const std::vector<const NodeGrid*> row = LevelNodes(nodes, level);
            const int across = l.NodesAcross(level);
            for (size_t i = 0; i < row.size(); ++i) {
                const NodeGrid& n = *row[i];
                const int side = n.textureSide;
                ASSERT_EQ(side, kMostTextureSide);
                for (int k = 0; k < side && n.key.x + 1 < across; ++k)
                    compare(n.texture[size_t(k) * side + side - 1], row[i + 1]->texture[size_t(k) * side]);
                for (int k = 0; k < side && i + across < row.size(); ++k)
                    compare(n.texture[size_t(side - 1) * side + k], row[i + across]->texture[k]);
            }
        }
        EXPECT_EQ(differing, 0) << overviews.size() << " overviews";
        EXPECT_GT(opaque, 1000);
        EXPECT_GT(clear, 1000);
    }
}

// Without overviews every texel is the image's pixel at its ground point,
// though a node's texels lie 2 and 4 pixels apart.
TEST_F(StreamTest, TexelsOfCoarserLevelsAreTheImagesPixelsAtTheirPoints) {
    const LandSource source = DrapeNoise(scratch, {});
    long compared = 0, wrong = 0;
    for (const NodeGrid& n : ReadEveryNode(source)) {
        const int span = source.layout.NodeSamples(n.key.level), step = span * 32 / (n.textureSide - 1);
        for (int j = 0; j < n.textureSide; ++j)
            for (int i = 0; i < n.textureSide; ++i) {
                const uint32_t texel = n.texture[size_t(j) * n.textureSide + i];
                // The land's sample c lies on the image's pixel 32 c + 16.
                const int column = n.key.x * span * 32 + i * step + 16, row = n.key.z * span * 32 + j * step + 16;
                if (!Opaque(texel) || column >= 1559 || row >= 1559) continue;
                ++compared;
                for (int c = 0; c < 3; ++c) wrong += Channel(texel, c) != int(Noise(column, row, c + 1));
            }
    }
    EXPECT_GT(compared, 50000);
    EXPECT_EQ(wrong, 0);
}

// A world image under a local photograph, given in either order: each
// texel is the finest image that holds its ground, the coarser one beyond
// the photograph and through its no-data hole; the texels are as many as
// the finest image holds.
TEST_F(StreamTest, TheFinestImageHoldingTheGroundShowsAndItsNoDataShowsTheCoarser) {
    constexpr double kPhotoCell = 2.5, kWorldCell = 20;
    constexpr int kPhotoSide = 128, kHoleFrom = 48, kHoleTo = 80;  // photo pixels
    Image world;
    world.width = world.height = 40;
    world.geoTransform = {kWest - 40, kWorldCell, 0, kNorth + 40, 0, -kWorldCell};
    world.value = [](int, int, int band) { return band == 1 ? 200.0 : 30.0; };
    Image photo;
    photo.width = photo.height = kPhotoSide;
    photo.geoTransform = {kWest, kPhotoCell, 0, kNorth, 0, -kPhotoCell};
    photo.value = [](int column, int row, int band) {
        const bool hole = column >= kHoleFrom && column < kHoleTo && row >= kHoleFrom && row < kHoleTo;
        return hole ? 0.0 : band == 2 ? 200.0 : 30.0;
    };
    const std::string worldFile = WriteImage(scratch.Path("world.tif"), world);
    const std::string photoFile = WriteImage(scratch.Path("photo.tif"), photo);
    {
        Made opened(GDALOpen(photoFile.c_str(), GA_Update));
        for (int b = 1; b <= 3; ++b) GDALSetRasterNoDataValue(GDALGetRasterBand(opened.get(), b), 0);
    }
    for (const bool photoFirst : {false, true}) {
        SCOPED_TRACE(photoFirst ? "photo first" : "world first");
        LandOptions options = Draped(WriteLand(scratch, 65), photoFirst ? photoFile : worldFile, {});
        options.more.images = {photoFirst ? worldFile : photoFile};
        LandSource source;
        std::string error;
        ASSERT_TRUE(OpenLandSource(options, source, error)) << error;
        ASSERT_EQ(source.moreImages.size(), 1u);
        EXPECT_DOUBLE_EQ(FinestImageCell(source), kPhotoCell);
        EXPECT_EQ(NodeTextureSide(source, 0), TextureSide(source.layout, kPhotoCell, 0));
        long photoTexels = 0, worldTexels = 0, wrong = 0;
        for (const NodeGrid& n : ReadEveryNode(source)) {
            if (n.key.level != 0) continue;
            const double step = double(kNodeQuads) / (n.textureSide - 1);
            for (int j = 0; j < n.textureSide; ++j)
                for (int i = 0; i < n.textureSide; ++i) {
                    // The texel's ground in photo pixels (land sample c is photo pixel 4 c + 2).
                    const double column = (n.key.x * kNodeQuads + i * step) * 4 + 2,
                                 row = (n.key.z * kNodeQuads + j * step) * 4 + 2;
                    auto within = [&](double from, double to) {
                        return column > from + 1 && column < to - 1 && row > from + 1 && row < to - 1;
                    };
                    auto beyond = [&](double from, double to) {
                        return column < from - 1 || column > to + 1 || row < from - 1 || row > to + 1;
                    };
                    const bool onPhoto = within(0, kPhotoSide) && beyond(kHoleFrom, kHoleTo);
                    const bool onWorld = beyond(0, kPhotoSide) || within(kHoleFrom, kHoleTo);
                    if (!onPhoto && !onWorld) continue;
                    const uint32_t texel = n.texture[size_t(j) * n.textureSide + i];
                    const int expected = onPhoto ? 1 : 0;  // the channel at 200
                    wrong += !Opaque(texel) || Channel(texel, expected) != 200 || Channel(texel, 1 - expected) != 30;
                    ++(onPhoto ? photoTexels : worldTexels);
                }
        }
        EXPECT_GT(photoTexels, 10000);
        EXPECT_GT(worldTexels, 10000);
        EXPECT_EQ(wrong, 0);
    }
}

// Each worker thread reads through its own handle of the view: the
// surfaces are those one reader reads.
TEST_F(StreamTest, WorkerThreadsReadTheSurfacesOneReaderReads) {
    const LandSource source = DrapeNoise(scratch, {2, 4, 8, 16});
    NodeWorkers workers;
    std::string error;
    ASSERT_TRUE(workers.Start(source, 2, error)) << error;
    workers.Request(Requests(EveryNode(source.layout)));
    const std::vector<NodeResult> results = TakeAll(workers);
    NodeReader reader;
    ASSERT_TRUE(reader.Open(source, error)) << error;
    ASSERT_EQ(results.size(), EveryNode(source.layout).size());
    for (const NodeResult& r : results) {
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.grid.texture, ReadNode(reader, r.grid.key).texture);
    }
}

// A node's surface is the image where it covers the ground, unlit unless
// asked, and the lit elevation tint of the same land without imagery
// elsewhere; a reader gives the texels asked for within what the image holds.
TEST_F(DrapedImage, TheSurfaceIsTheImageWhereItCoversTheGroundElseTheTint) {
    const LandSource draped = Drape(RealLand(kLandsat), {3, 2, 1});
    LandOptions litOptions = Draped(RealLand(kOlinda), RealLand(kLandsat), {3, 2, 1});
    litOptions.imageLight = true;
    LandSource lit, bare;
    std::string error;
    ASSERT_TRUE(OpenLandSource(litOptions, lit, error)) << error;
    ASSERT_TRUE(OpenLandSource(LandAt(RealLand(kOlinda)), bare, error)) << error;
    NodeReader drapedReader, litReader, bareReader;
    ASSERT_TRUE(drapedReader.Open(draped, error) && litReader.Open(lit, error) && bareReader.Open(bare, error))
        << error;
    long imaged = 0, tinted = 0, lightChanged = 0;
    for (const NodeGrid& image : ReadEveryNode(draped)) {
        // The bare land's surface at the image's texels: kNodeSide fits both.
        const NodeRequest asked{image.key, kNodeSide};
        NodeGrid surface, litSurface, tint;
        ASSERT_TRUE(drapedReader.Read(asked, surface, error)) << error;
        ASSERT_TRUE(litReader.Read(asked, litSurface, error)) << error;
        ASSERT_TRUE(bareReader.Read(asked, tint, error)) << error;
        ASSERT_EQ(surface.textureSide, kNodeSide);
        ImageReader raw;
        ASSERT_TRUE(OpenImageReader(draped, raw, error)) << error;
        std::vector<uint32_t> texels;
        ASSERT_TRUE(ReadNodeTexture(raw, draped.layout, image.key, kNodeSide, texels, error)) << error;
        for (size_t i = 0; i < texels.size(); ++i) {
            ASSERT_TRUE(Opaque(surface.texture[i]));
            if (texels[i] >> 24 == 0) {
                ++tinted;
                ASSERT_EQ(surface.texture[i], tint.texture[i]) << "tint at texel " << i;
                ASSERT_EQ(litSurface.texture[i], tint.texture[i]) << "tint at texel " << i;
                continue;
            }
            ++imaged;
            ASSERT_EQ(surface.texture[i], texels[i] | 0xff000000u) << "image at texel " << i;
            lightChanged += litSurface.texture[i] != surface.texture[i];
        }
    }
    EXPECT_GT(imaged, 1000);
    EXPECT_GT(tinted, 1000);
    EXPECT_GT(lightChanged, imaged * 9 / 10) << "the light shades the image when asked";
}

// An image that opens but fails to read (a file cut short) passes the
// check before the land opens, is found while the land opens and dropped,
// and the land's nodes read as without it.
TEST_F(DrapedImage, AnImageThatFailsToReadIsDroppedAsTheLandOpens) {
    const std::string cut = CopyOf(RealLand(kLandsat), scratch.Path("cut.tif"), {"-b", "3", "-b", "2", "-b", "1"});
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) / 3);
    const LandOptions options = Draped(RealLand(kOlinda), cut, {});
    std::string error;
    EXPECT_TRUE(CheckLandImage(options, error)) << error;
    LandSource source;
    ASSERT_TRUE(OpenLandSource(options, source, error)) << error;
    EXPECT_EQ(source.droppedImage.rfind("reading " + cut + " failed: ", 0), 0u) << source.droppedImage;
    EXPECT_EQ(source.imageOpenName, "");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(cache.Path()))
        EXPECT_TRUE(entry.is_directory()) << entry.path() << ": no view of the image is kept";
    NodeReader reader, bare;
    LandSource undraped;
    ASSERT_TRUE(OpenLandSource(LandAt(RealLand(kOlinda)), undraped, error)) << error;
    ASSERT_TRUE(reader.Open(source, error)) << error;
    ASSERT_TRUE(bare.Open(undraped, error)) << error;
    const NodeKey top{source.layout.levels - 1, 0, 0};
    EXPECT_EQ(ReadNode(reader, top).texture, ReadNode(bare, top).texture) << "the tint alone";
}

TEST(TextureSide, IsThePowerOfTwoOfImageCellsAcrossANodePlusOneFrom17To257) {
    struct Case {
        double spacingX, spacingZ, imageCell;
        int level, side;
    };
    const Case cases[] = {
        {10, 10, 160, 0, 17},  // one image cell across
        {10, 10, 10, 0, 17},   // 16
        {10, 10, 9, 0, 33},    // 17.8
        {10, 10, 10, 1, 33},   // 32
        {10, 10, 2.5, 0, 65},  // 64
        {10, 10, 1, 2, 257},   // 640
        {10, 20, 5, 0, 65},    // the longer span, 16 · 20 / 5
    };
    for (const Case& c : cases) {
        LandLayout l;
        l.spacingX = c.spacingX, l.spacingZ = c.spacingZ;
        EXPECT_EQ(TextureSide(l, c.imageCell, c.level), c.side) << c.imageCell << " at level " << c.level;
    }
}

// A bad image costs the image, not the land: it is dropped with one line
// of reason, and the land opens as without it.
TEST_F(StreamTest, ImagesThatCannotBeDrapedAreDroppedInOneLineAndTheLandOpens) {
    const std::vector<double> here = {kWest, 1, 0, kNorth, 0, -1};
    auto image = [&](const std::string& name, int bands, std::vector<double> gt, bool palette = false) {
        Image im;
        im.width = im.height = 64, im.bands = bands, im.geoTransform = std::move(gt), im.palette = palette;
        return WriteImage(scratch.Path(name), im);
    };
    const std::string land = WriteLand(scratch, 33), unplaced = WriteLand(scratch, 33, false);
    const std::string fifo = scratch.Path("fifo.tif");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string land, image;
        std::vector<int> bands;
        const char* reason;
    };
    const Case cases[] = {
        {land, scratch.Path("missing.tif"), {}, "no such file"},
        {land, fifo, {}, "no regular file"},
        {land, scratch.Write("text.tif", std::string("not an image\n")), {}, "not a raster GDAL can read"},
        {land, image("bare.tif", 3, {}), {}, "has no georeferencing"},
        {land, image("far.tif", 3, {kWest + 1e5, 1, 0, kNorth, 0, -1}), {}, "does not overlap"},
        {land, image("two.tif", 2, here), {}, "give its red, green and blue band numbers"},
        {land, image("three.tif", 3, here), {3, 2, 7}, "there is no band 7"},
        {land, image("three.tif", 3, here), {3, 2}, "three band numbers"},
        {land, image("palette.tif", 1, here, true), {}, "palette"},
        {unplaced, image("three.tif", 3, here), {}, "no place on Earth"},
    };
    for (const Case& c : cases) {
        LandSource source;
        std::string error;
        ASSERT_TRUE(OpenLandSource(Draped(c.land, c.image, c.bands), source, error)) << c.image << ": " << error;
        EXPECT_NE(source.droppedImage.find(c.reason), std::string::npos) << source.droppedImage;
        EXPECT_EQ(source.droppedImage.find('\n'), std::string::npos) << source.droppedImage;
        EXPECT_EQ(source.imageOpenName, "");
        EXPECT_EQ(source.options.imagePath, "");
    }
}

// Before the land opens, the image is checked as far as it can be alone:
// the refusals of the table above that need no land, and none for an image
// that will drape.
TEST_F(StreamTest, AnImageIsCheckedBeforeTheLandOpens) {
    const std::vector<double> here = {kWest, 1, 0, kNorth, 0, -1};
    auto image = [&](const std::string& name, int bands, std::vector<double> gt) {
        Image im;
        im.width = im.height = 64, im.bands = bands, im.geoTransform = std::move(gt);
        return WriteImage(scratch.Path(name), im);
    };
    struct Case {
        std::string image;
        std::vector<int> bands;
        const char* reason;  // null: no refusal
    };
    const Case cases[] = {
        {scratch.Path("missing.tif"), {}, ": no such file"},
        {scratch.Write("text.tif", std::string("not an image\n")), {}, "not a raster GDAL can read"},
        {image("three.tif", 3, here), {9, 9, 9}, "three.tif has 3 bands: there is no band 9"},
        {image("bare.tif", 3, {}), {}, "has no georeferencing"},
        {image("three.tif", 3, here), {3, 2, 1}, nullptr},
        {image("far.tif", 3, {kWest + 1e5, 1, 0, kNorth, 0, -1}), {}, nullptr},  // beside the land: found as it opens
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(CheckLandImage(Draped(WriteLand(scratch, 33), c.image, c.bands), error), c.reason == nullptr)
            << c.image;
        if (c.reason) {
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
    }
}

}  // namespace
