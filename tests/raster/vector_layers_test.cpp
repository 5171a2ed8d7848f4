// Vector layers in a raster's sample coordinates: where features land from
// any coordinate system, the segment grid's look-ups, and what is refused.
#include "raster/vector_layers.h"

#include <gtest/gtest.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

// A raster of 200² samples of 0.001 degrees, its north-west corner at 10° E, 50° N.
constexpr double kWest = 10, kNorth = 50, kCell = 0.001;

// The geotransform puts column 0's western edge at kWest and row 0's northern edge at kNorth, with
// rows running south (negative step). exportToWkt allocates the text, which CPLFree releases after
// the assignment.
RasterPlace Wgs84Place() {
    RasterPlace place;
    OGRSpatialReference wgs84;
    wgs84.SetWellKnownGeogCS("WGS84");
    char* wkt = nullptr;
    wgs84.exportToWkt(&wkt);
    place.wkt = wkt;
    CPLFree(wkt);
    const double gt[6] = {kWest, kCell, 0, kNorth, 0, -kCell};
    std::copy(gt, gt + 6, place.geoTransform);
    place.width = place.height = 200;
    return place;
}

// Longitude and latitude of a sample.
double Lon(double column) { return kWest + (column + 0.5) * kCell; }
double Lat(double row) { return kNorth - (row + 0.5) * kCell; }

// std::to_string writes six decimals, a rounding of at most 5e-7 degrees, which is half a
// thousandth of a sample.
std::string Point(double lon, double lat, const std::string& name) {
    return R"({"type":"Feature","properties":{"name":")" + name + R"("},"geometry":{"type":"Point","coordinates":[)" +
           std::to_string(lon) + "," + std::to_string(lat) + "]}}";
}
// The crs text is spliced in verbatim before "features", so it must end in a comma; the empty
// default leaves the collection without one.
std::string Collection(const std::vector<std::string>& features, const std::string& crs = "") {
    std::string text = R"({"type":"FeatureCollection",)" + crs + R"("features":[)";
    for (size_t i = 0; i < features.size(); ++i) text += (i ? "," : "") + features[i];
    return text + "]}";
}

struct Loaded {
    std::vector<VectorLayer> layers;
    std::vector<std::string> refusals;
};
// The same path is given as both of LoadVectorLayers' first two arguments; the layer and label are
// passed through as given.
Loaded Load(const std::string& path, const std::string& layer = "", const std::string& label = "") {
    Loaded loaded;
    LoadVectorLayers(path, path, layer, label, Wgs84Place(), loaded.layers, loaded.refusals);
    return loaded;
}

TEST(VectorLayers, FeaturesLandOnTheirSamplesFromAnyCoordinateSystem) {
    TempDir dir("vectors");
    // The same places in degrees and in UTM zone 32 north, metres.
    const double columns[] = {0, 57.25, 199}, rows[] = {0, 120.5, 199};
    std::vector<std::string> degrees, metres;
    OGRSpatialReference wgs84, utm;
    wgs84.SetWellKnownGeogCS("WGS84"), utm.importFromEPSG(32632);
    // With traditional GIS order, Transform takes longitude then latitude for WGS84, matching x =
    // Lon and y = Lat; without it, GDAL's authority order would expect latitude first.
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER), utm.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation> toUtm(OGRCreateCoordinateTransformation(&wgs84, &utm));
    for (int i = 0; i < 3; ++i) {
        const std::string name = "p" + std::to_string(i);
        double x = Lon(columns[i]), y = Lat(rows[i]);
        degrees.push_back(Point(x, y, name));
        // Converts x and y in place to UTM zone 32 easting and northing.
        ASSERT_TRUE(toUtm->Transform(1, &x, &y));
        char text[200];
        std::snprintf(
            text, sizeof text,
            R"({"type":"Feature","properties":{"name":"%s"},"geometry":{"type":"Point","coordinates":[%.6f,%.6f]}})",
            name.c_str(), x, y);
        metres.push_back(text);
    }
    // A named crs member, so the metre file is read in UTM. Without it, GeoJSON's default of WGS84
    // degrees would apply.
    const std::string utmCrs = R"("crs":{"type":"name","properties":{"name":"urn:ogc:def:crs:EPSG::32632"}},)";
    for (const std::string& path :
         {dir.Write("degrees.geojson", Collection(degrees)), dir.Write("metres.geojson", Collection(metres, utmCrs))}) {
        const Loaded loaded = Load(path);
        // The message is streamed only when the assertion fails, when refusals is not empty, so
        // front() always has an element.
        ASSERT_TRUE(loaded.refusals.empty()) << loaded.refusals.front();
        ASSERT_EQ(loaded.layers.size(), 1u);
        const VectorLayer& layer = loaded.layers[0];
        ASSERT_EQ(layer.markers.size(), 3u) << path;
        for (int i = 0; i < 3; ++i) {
            // Both files must give the sample coordinates the points were made from, fractions
            // included.
            EXPECT_NEAR(layer.markers[i].at.x, columns[i], 1e-3) << path << " point " << i;
            EXPECT_NEAR(layer.markers[i].at.y, rows[i], 1e-3) << path << " point " << i;
            EXPECT_EQ(layer.markers[i].label, "p" + std::to_string(i));
        }
    }
}

TEST(VectorLayers, LinesRingsAndTheLabelFieldAsked) {
    TempDir dir("vectors");
    // The first line runs from sample (0, 0)'s centre to sample (10, 10)'s. The polygon's ring
    // closes by repeating its first vertex. The point has a name property but no title.
    const std::string path =
        dir.Write("shapes.geojson",
                  Collection({R"({"type":"Feature","properties":{"title":"way"},"geometry":{"type":"MultiLineString",
                      "coordinates":[[[10.0005,49.9995],[10.0105,49.9895]],[[10.02,49.98],[10.03,49.98],[10.04,49.97]]]}})",
                              R"({"type":"Feature","properties":{"title":"park"},"geometry":{"type":"Polygon",
                      "coordinates":[[[10.05,49.95],[10.06,49.95],[10.06,49.94],[10.05,49.95]]]}})",
                              Point(10.1, 49.9, "ignored")}));
    const Loaded loaded = Load(path, "", "title");
    ASSERT_TRUE(loaded.refusals.empty()) << loaded.refusals.front();
    const VectorLayer& layer = loaded.layers.at(0);
    // The GeoJSON layer is named after the file's stem.
    EXPECT_EQ(layer.name, path + ":shapes");
    ASSERT_EQ(layer.lines.size(), 2u);
    // Each part of the MultiLineString becomes its own vertex run.
    EXPECT_EQ(layer.lines[1].count, 3u);
    EXPECT_NEAR(layer.x[layer.lines[0].first + 1], 10, 1e-6);
    EXPECT_NEAR(layer.y[layer.lines[0].first + 1], 10, 1e-6);
    ASSERT_EQ(layer.polygons.size(), 1u);
    ASSERT_EQ(layer.rings.size(), 1u);
    // The closing vertex is kept, so the ring has four vertices.
    EXPECT_EQ(layer.rings[0].count, 4u);
    // 10.05° lies at column (10.05 − 10) / 0.001 − 0.5 = 49.5, and 49.94° at row (50 − 49.94) /
    // 0.001 − 0.5 = 59.5; x0 is the box's smallest column and y1 its largest row.
    EXPECT_NEAR(layer.polygons[0].box.x0, 49.5, 1e-6);
    EXPECT_NEAR(layer.polygons[0].box.y1, 59.5, 1e-6);
    ASSERT_EQ(layer.markers.size(), 1u);
    EXPECT_EQ(layer.markers[0].label, "");  // the point has no title
}

TEST(VectorLayers, TheSegmentGridFindsEverySegmentWhoseBoxMeetsABoxOverTheRaster) {
    VectorLayer layer;
    // A fixed seed makes every run draw the same lines and queries.
    std::mt19937 random(7);
    // Starting points range beyond the 200-sample raster on every side, so some segments lie
    // partly or wholly outside it.
    std::uniform_real_distribution<double> along(-30, 230), step(-12, 12);
    for (int line = 0; line < 300; ++line) {
        const uint32_t first = uint32_t(layer.x.size());
        double x = along(random), y = along(random);
        for (int v = 0; v < 20; ++v, x += step(random), y += step(random))
            layer.x.push_back(float(x)), layer.y.push_back(float(y));
        layer.lines.push_back({first, 20});
    }
    // The run's first index is taken before its two vertices are appended, so it points at them.
    layer.lines.push_back({uint32_t(layer.x.size()), 2});  // a long one across the raster
    layer.x.insert(layer.x.end(), {-5, 205}), layer.y.insert(layer.y.end(), {3, 190});
    BuildSegmentGrid(layer, Wgs84Place());
    // A segment is named by its first vertex v, and its box spans vertices v and v + 1.
    auto box = [](uint32_t v, const VectorLayer& l) {
        SampleBox b;
        b.Add(l.x[v], l.y[v]), b.Add(l.x[v + 1], l.y[v + 1]);
        return b;
    };
    std::uniform_real_distribution<double> inside(-20, 180);  // boxes asked lie within the grid's extent
    for (int q = 0; q < 200; ++q) {
        SampleBox asked;
        asked.Add(inside(random), inside(random));
        // Grows the box from its first corner by up to 36 samples in each direction.
        asked.Add(asked.x0 + std::abs(step(random)) * 3, asked.y0 + std::abs(step(random)) * 3);
        std::vector<uint32_t> expected;
        // Brute force over every segment in run order, so the expected indices ascend. SegmentsIn
        // must return exactly these, in the same order and without repeats.
        for (const VertexRun& run : layer.lines)
            for (uint32_t v = run.first; v + 1 < run.first + run.count; ++v)
                if (box(v, layer).Overlaps(asked)) expected.push_back(v);
        EXPECT_EQ(SegmentsIn(layer, asked), expected) << "query " << q;
    }
}

// A Shapefile of one line and no .prj: no coordinate system.
std::string WriteUnplacedShapefile(const std::string& path) {
    GDALAllRegister();
    // Made without a spatial reference, so no .prj is written; the dataset is closed and flushed
    // when file is destroyed on return.
    std::unique_ptr<GDALDataset> file(
        GetGDALDriverManager()->GetDriverByName("ESRI Shapefile")->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    OGRLayer* layer = file->CreateLayer("unplaced", nullptr, wkbLineString, nullptr);
    OGRFeature feature(layer->GetLayerDefn());
    OGRLineString line;
    line.addPoint(10.01, 49.99), line.addPoint(10.02, 49.98);
    feature.SetGeometry(&line);
    EXPECT_EQ(layer->CreateFeature(&feature), OGRERR_NONE);
    return path;
}

TEST(VectorLayers, AGpxTrackIsItsLineAloneWithoutItsEmptyLayersOrItsPointsAgain) {
    TempDir dir("vectors");
    const std::string path = dir.Path("track.gpx");
    {
        GDALAllRegister();
        std::unique_ptr<GDALDataset> file(
            GetGDALDriverManager()->GetDriverByName("GPX")->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        OGRSpatialReference wgs84;
        wgs84.SetWellKnownGeogCS("WGS84");
        OGRLayer* tracks = file->CreateLayer("tracks", &wgs84, wkbMultiLineString, nullptr);
        OGRFeature feature(tracks->GetLayerDefn());
        OGRMultiLineString track;
        OGRLineString segment;
        // Vertices at samples (10, 30), (30, 35), (50, 40), (70, 45) and (90, 50); the last one is
        // checked below.
        for (int i = 0; i < 5; ++i) segment.addPoint(Lon(10 + 20 * i), Lat(30 + 5 * i));
        track.addGeometry(&segment);
        feature.SetGeometry(&track);
        ASSERT_EQ(tracks->CreateFeature(&feature), OGRERR_NONE);
    }
    const Loaded loaded = Load(path);
    // The file's other layers, empty or repeating the track's vertices as points, add neither
    // layers nor refusals.
    EXPECT_TRUE(loaded.refusals.empty()) << loaded.refusals.front();
    ASSERT_EQ(loaded.layers.size(), 1u);
    EXPECT_EQ(loaded.layers[0].name, path + ":tracks");
    ASSERT_EQ(loaded.layers[0].lines.size(), 1u);
    EXPECT_EQ(loaded.layers[0].lines[0].count, 5u);
    EXPECT_NEAR(loaded.layers[0].x[4], 90, 1e-3);
    EXPECT_NEAR(loaded.layers[0].y[4], 50, 1e-3);
    EXPECT_TRUE(loaded.layers[0].markers.empty());
    // Asking for an empty layer by name is refused, not silently skipped.
    EXPECT_EQ(Load(path, "routes").refusals, std::vector<std::string>{path + ":routes has no features to draw"});
}

TEST(VectorLayers, WhatCannotBeDrawnIsRefusedInOneLineAndTheRestLoads) {
    TempDir dir("vectors");
    const std::string good = Point(10.05, 49.95, "fine");
    struct Case {
        std::string path, layer, says;
        size_t layersLoaded;
    };
    // Each case must give exactly one refusal on a single line. The one-vertex line is left out
    // while the good point in the same file still loads.
    const Case cases[] = {
        {dir.Write("text.geojson", std::string("not vector data at all")), "", "cannot be opened as vector data", 0},
        {dir.Path("missing.gpkg"), "", "cannot be opened as vector data", 0},
        {dir.Write("empty.geojson", Collection({})), "", "has no features to draw", 0},
        {WriteUnplacedShapefile(dir.Path("unplaced.shp")), "", "has no coordinate system, and the land has one", 0},
        {dir.Write(
             "broken.geojson",
             Collection(
                 {R"({"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":[[10.01,49.99]]}})",
                  good})),
         "", "1 feature has a broken geometry (left out)", 1},
        {dir.Write("named.geojson", Collection({good})), "roads", "has no layer roads", 0},
    };
    for (const Case& c : cases) {
        const Loaded loaded = Load(c.path, c.layer);
        ASSERT_EQ(loaded.refusals.size(), 1u) << c.path;
        EXPECT_NE(loaded.refusals[0].find(c.says), std::string::npos) << loaded.refusals[0];
        EXPECT_EQ(loaded.refusals[0].find('\n'), std::string::npos) << loaded.refusals[0];
        EXPECT_EQ(loaded.layers.size(), c.layersLoaded) << c.path;
    }
    // Naming the layer after its file's stem finds it.
    const Loaded named = Load(dir.Path("named.geojson"), "named");
    EXPECT_TRUE(named.refusals.empty());
    EXPECT_EQ(named.layers.size(), 1u);
}

}  // namespace
