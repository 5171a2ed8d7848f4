// Nodes of land on the globe: their samples where PROJ puts them, in a
// sphere that holds them, a child blended to coarse on its parent's surface;
// a world raster with no seam at the antimeridian and one point at each
// pole; flat land (--flat, or no coordinate system) as it was.
#include <gdal.h>
#include <ogr_spatialref.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <memory>

#include "raster/gdal_grid.h"
#include "stream/node_file.h"
#include "tests/stream/stream_test_support.h"

namespace {

using namespace stream_test;

const std::string kOlinda = std::string(QS_REAL_LAND_DIR) + "/olinda_dem_utm25s.tif";
const std::string kEgm96 = "/usr/share/proj/egm96_15.gtx";  // 1440 x 721 samples round the Earth, poles included

constexpr int kSamples = kNodeSide * kNodeSide;

// A sample's own or parent's position (ECEF) as the node holds it.
Vec3d PositionOf(const NodeGrid& g, int sample, bool parent) {
    const float* p = &g.positions[size_t(6) * sample + (parent ? 3 : 0)];
    return g.centre + Vec3d{p[0], p[1], p[2]};
}

// How far apart two nodes may put one point: a millimetre, or what their
// floats around centres this far out keep.
double Tolerance(const NodeGrid& a, const NodeGrid& b) { return 1e-3 + FLT_EPSILON * (a.radius + b.radius); }

bool AllFinite(const NodeGrid& g) {
    for (float v : g.positions)
        if (!std::isfinite(v)) return false;
    return std::isfinite(g.radius) && std::isfinite(Length(g.centre)) && std::isfinite(Length(g.up));
}

class GlobeNodes : public StreamTest {
protected:
    LandSource OpenWith(const LandOptions& options) {
        LandSource source;
        std::string error;
        EXPECT_TRUE(OpenLandSource(options, source, error)) << error;
        reader = std::make_unique<NodeReader>();
        EXPECT_TRUE(reader->Open(source, error)) << error;
        return source;
    }
    NodeGrid Read(NodeKey key) { return ReadNode(*reader, key); }

    std::unique_ptr<NodeReader> reader;
};

// Every node of Olinda (UTM 25S): its samples' own positions are where PROJ
// takes the samples' centres at their heights, its parent's where they
// coincide with the parent's samples; the centre lies over the middle sample
// at the middle of the node's heights, and the sphere holds every position.
TEST_F(GlobeNodes, OlindaNodesLieWherePROJPutsTheirSamples) {
    if (!std::filesystem::exists(kOlinda)) GTEST_SKIP() << "no real land (scripts/setup.sh unpacks it)";
    const LandSource source = OpenWith(LandAt(kOlinda));
    ASSERT_TRUE(source.onGlobe);
    EXPECT_FALSE(source.wrapsAround);
    double gt[6];
    {
        OwnedDataset dataset(GDALOpen(kOlinda.c_str(), GA_ReadOnly));
        ASSERT_TRUE(dataset);
        GDALGetGeoTransform(dataset.get(), gt);
    }
    OGRSpatialReference utm, wgs84;
    utm.importFromEPSG(32725), wgs84.importFromEPSG(4326);
    utm.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER), wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation> toWgs84(OGRCreateCoordinateTransformation(&utm, &wgs84));
    ASSERT_TRUE(toWgs84);
    for (const NodeKey& key : EveryNode(source.layout)) {
        SCOPED_TRACE("node " + std::to_string(key.x) + ", " + std::to_string(key.z) + " of level " +
                     std::to_string(key.level));
        const NodeGrid g = Read(key);
        ASSERT_EQ(g.positions.size(), size_t(6) * kSamples);
        std::vector<double> longitude(kSamples), latitude(kSamples);
        for (int row = 0; row < kNodeSide; ++row)
            for (int column = 0; column < kNodeSide; ++column) {
                const double c = (key.x * kNodeQuads + column) << key.level;
                const double r = (key.z * kNodeQuads + row) << key.level;
                longitude[At(column, row)] = gt[0] + (c + 0.5) * gt[1];
                latitude[At(column, row)] = gt[3] + (r + 0.5) * gt[5];
            }
        ASSERT_TRUE(toWgs84->Transform(kSamples, longitude.data(), latitude.data()));
        double largest = 0;
        for (int i = 0; i < kSamples; ++i) {
            const Vec3d own = EcefOf({latitude[i], longitude[i], g.heights[i]});
            EXPECT_LT(Length(PositionOf(g, i, false) - own), 1e-3) << "sample " << i;
            const bool parentsSample = (i / kNodeSide) % 2 == 0 && (i % kNodeSide) % 2 == 0;
            if (parentsSample) {
                const Vec3d parent = EcefOf({latitude[i], longitude[i], g.coarseHeights[i]});
                EXPECT_LT(Length(PositionOf(g, i, true) - parent), 1e-3) << "sample " << i;
            }
            for (bool parent : {false, true}) largest = std::max(largest, Length(PositionOf(g, i, parent) - g.centre));
        }
        const int middle = At(kNodeSide / 2, kNodeSide / 2);
        EXPECT_LT(Length(g.centre - EcefOf({latitude[middle], longitude[middle], 0.5 * (g.lowest + g.highest)})), 1e-3);
        EXPECT_LT(Length(g.up - UpAt(latitude[middle], longitude[middle])), 1e-9);
        EXPECT_LE(largest, g.radius);
        EXPECT_GT(largest, g.radius * (1 - 1e-6)) << "the sphere is the least that holds them";
    }
}

// A child blended fully toward coarse is its parent's surface on the Earth
// too: its parent's positions are the parent node's own samples, or the
// middle of the parent's edge or diagonal between two of them, where the
// parent's triangles lie (not the ellipsoid's curve over them).
TEST_F(GlobeNodes, AChildBlendedToCoarseIsItsParentsSurface) {
    if (!std::filesystem::exists(kOlinda)) GTEST_SKIP() << "no real land (scripts/setup.sh unpacks it)";
    const LandSource source = OpenWith(LandAt(kOlinda));
    for (const NodeKey& key : EveryNode(source.layout)) {
        if (key.level + 1 == source.layout.levels) continue;
        const NodeGrid child = Read(key), parent = Read({key.level + 1, key.x / 2, key.z / 2});
        const int x0 = (key.x % 2) * kNodeQuads / 2, z0 = (key.z % 2) * kNodeQuads / 2;
        auto parentAt = [&](int column, int row) { return PositionOf(parent, At(x0 + column, z0 + row), false); };
        for (int row = 0; row < kNodeSide; ++row)
            for (int column = 0; column < kNodeSide; ++column) {
                const Vec3d onParent =
                    0.5 * (parentAt(column / 2, row / 2) + parentAt((column + 1) / 2, (row + 1) / 2));
                EXPECT_LT(Length(PositionOf(child, At(column, row), true) - onParent), Tolerance(child, parent))
                    << "sample " << column << ", " << row << " of node " << key.x << ", " << key.z << " of level "
                    << key.level;
            }
    }
}

// A world raster with averaged overviews: the levels' first row is not one
// value along the pole.
double WorldHills(int column, int row) { return 100 + 80 * std::sin(column * 0.13) + 0.5 * row; }

std::string WriteWorld(const std::string& path) {
    Raster r;
    r.width = 360, r.height = 181, r.value = WorldHills, r.geographic = true, r.overviews = {2, 4, 8, 16};
    r.geoTransform = {-180.5, 1, 0, 90.5, 0, -1};
    return WriteRaster(path, r);
}

// Round a world raster, at every level: the last node's east column is the
// first node's west column, heights and positions; every row on a pole is
// one point (the parent's too where its own row is), and nothing is NaN.
TEST_F(GlobeNodes, AWorldRasterHasNoSeamAndOnePointAtEachPole) {
    struct World {
        const char* name;
        std::string path;
        int lastRow;  // the south pole's
    } const worlds[] = {{"egm96", kEgm96, 720}, {"averaged overviews", WriteWorld(scratch.Path("world.tif")), 180}};
    for (const World& world : worlds) {
        SCOPED_TRACE(world.name);
        if (!std::filesystem::exists(world.path)) continue;
        const LandSource source = OpenWith(LandAt(world.path));
        ASSERT_TRUE(source.onGlobe);
        ASSERT_TRUE(source.wrapsAround);
        const LandLayout& l = source.layout;
        for (int level = 0; level < l.levels; ++level) {
            SCOPED_TRACE("level " + std::to_string(level));
            const int lastX = l.NodesAcross(level) - 1, lastZ = l.NodesDown(level) - 1;
            for (int z : {0, lastZ / 2, lastZ}) {
                const NodeGrid first = Read({level, 0, z}), last = Read({level, lastX, z});
                ASSERT_TRUE(AllFinite(first) && AllFinite(last));
                for (int row = 0; row < kNodeSide; ++row) {
                    const int west = At(0, row), east = At(kNodeQuads, row);
                    EXPECT_EQ(last.heights[east], first.heights[west]) << "row " << row << " of nodes " << z;
                    EXPECT_EQ(last.coarseHeights[east], first.coarseHeights[west]) << "row " << row;
                    for (bool parent : {false, true})
                        EXPECT_LT(Length(PositionOf(last, east, parent) - PositionOf(first, west, parent)),
                                  Tolerance(first, last))
                            << "row " << row << " of nodes " << z << (parent ? ", parent's" : "");
                    const int finestRow = (z * kNodeQuads + row) << level;
                    if (finestRow != 0 && finestRow < world.lastRow) continue;
                    for (const NodeGrid* g : {&first, &last})
                        for (int column = 1; column < kNodeSide; ++column)
                            for (bool parent : {false, row % 2 == 0})
                                EXPECT_EQ(Length(PositionOf(*g, At(column, row), parent) -
                                                 PositionOf(*g, At(0, row), parent)),
                                          0)
                                    << "column " << column << " of polar row " << row;
                }
            }
        }
    }
}

// Land kept flat: georeferenced land with --flat, and land without a
// coordinate system, carry no place on the Earth; --flat changes nothing
// else of a node.
TEST_F(GlobeNodes, FlatLandCarriesNoPlaceOnTheEarth) {
    Raster plain;
    plain.width = 40, plain.height = 30, plain.value = Slopes, plain.geoTransform = {0, 25, 0, 0, 0, -25};
    LandOptions flatOlinda = LandAt(kOlinda);
    flatOlinda.flat = true;
    struct Case {
        const char* name;
        LandOptions options;
    } const cases[] = {{"--flat", flatOlinda},
                       {"no coordinate system", LandAt(WriteRaster(scratch.Path("p.tif"), plain))}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!std::filesystem::exists(c.options.path)) continue;
        const LandSource source = OpenWith(c.options);
        EXPECT_FALSE(source.onGlobe);
        EXPECT_FALSE(source.wrapsAround);
        for (const NodeKey& key : EveryNode(source.layout)) {
            const NodeGrid g = Read(key);
            EXPECT_TRUE(g.positions.empty());
            EXPECT_EQ(g.radius, 0);
        }
    }
    if (!std::filesystem::exists(kOlinda)) return;
    const LandSource flat = OpenWith(flatOlinda);
    auto flatReader = std::move(reader);
    const LandSource globe = OpenWith(LandAt(kOlinda));
    EXPECT_EQ(flat.openName, globe.openName);
    EXPECT_EQ(flat.layout.width, globe.layout.width);
    EXPECT_EQ(flat.layout.height, globe.layout.height);
    EXPECT_EQ(flat.layout.spacingX, globe.layout.spacingX);
    EXPECT_EQ(flat.layout.spacingZ, globe.layout.spacingZ);
    EXPECT_EQ(flat.layout.levels, globe.layout.levels);
    EXPECT_EQ(flat.layout.lowest, globe.layout.lowest);
    EXPECT_EQ(flat.layout.highest, globe.layout.highest);
    for (const NodeKey& key : EveryNode(flat.layout))
        EXPECT_EQ(EncodeNode(ReadNode(*flatReader, key)), EncodeNode(Read(key)))
            << "node " << key.x << ", " << key.z << " of level " << key.level;
}

}  // namespace
