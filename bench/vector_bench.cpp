// Vector layers of a million vertices: loading one (read, transformed into
// sample coordinates, its segment grid built) and painting it into nodes of
// every few levels at the most texels a node has. Counters: vertices and
// the layer's megabytes; the texels a node paints per layer.
#include <benchmark/benchmark.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <cstdio>
#include <random>
#include <string>

#include "raster/vector_layers.h"
#include "stream/land_vectors.h"
#include "stream/vector_paint.h"

namespace {

// Land of 16384² samples of 30 m in UTM zone 32 north.
constexpr int kSide = 16384;
constexpr double kCell = 30, kWest = 300000, kNorth = 5600000;
constexpr int kLines = 2000, kVerticesPerLine = 500;

RasterPlace Place() {
    RasterPlace place;
    OGRSpatialReference utm;
    utm.importFromEPSG(32632);
    char* wkt = nullptr;
    utm.exportToWkt(&wkt);
    place.wkt = wkt;
    CPLFree(wkt);
    const double gt[6] = {kWest, kCell, 0, kNorth, 0, -kCell};
    std::copy(gt, gt + 6, place.geoTransform);
    place.width = place.height = kSide;
    return place;
}

// Roads wandering over the land in degrees, a million vertices in all,
// written once per run.
const std::string& MillionVertexLayer() {
    static const std::string path = [] {
        GDALAllRegister();
        const std::string name = "/tmp/quadscape-bench-vectors-" + std::to_string(getpid()) + ".gpkg";
        std::unique_ptr<GDALDataset> file(
            GetGDALDriverManager()->GetDriverByName("GPKG")->Create(name.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        OGRSpatialReference wgs84;
        wgs84.SetWellKnownGeogCS("WGS84");
        OGRLayer* layer = file->CreateLayer("roads", &wgs84, wkbLineString, nullptr);
        std::mt19937 random(11);
        std::uniform_real_distribution<double> start(0, 1), turn(-0.3, 0.3);
        // The land spans about 7° x 4.4° at 50° N from 7.2° E.
        layer->StartTransaction();
        for (int l = 0; l < kLines; ++l) {
            OGRLineString line;
            double lon = 7.3 + 6.6 * start(random), lat = 46.2 + 4.2 * start(random), heading = 6.3 * start(random);
            for (int v = 0; v < kVerticesPerLine; ++v) {
                line.addPoint(lon, lat);
                heading += turn(random);
                lon += 0.0012 * std::cos(heading), lat += 0.0008 * std::sin(heading);
            }
            OGRFeature feature(layer->GetLayerDefn());
            feature.SetGeometry(&line);
            layer->CreateFeature(&feature);
        }
        layer->CommitTransaction();
        std::atexit([] { VSIUnlink(MillionVertexLayer().c_str()); });
        return name;
    }();
    return path;
}

void BM_LoadMillionVertexLayer(benchmark::State& state) {
    const std::string& path = MillionVertexLayer();
    size_t vertices = 0, bytes = 0;
    for (auto _ : state) {
        std::vector<VectorLayer> layers;
        std::vector<std::string> refusals;
        LoadVectorLayers(path, path, "", "", Place(), layers, refusals);
        if (layers.size() != 1) state.SkipWithError("the layer did not load");
        vertices = layers.empty() ? 0 : layers[0].x.size();
        bytes = layers.empty() ? 0 : layers[0].Bytes();
    }
    state.counters["vertices"] = double(vertices);
    state.counters["MB"] = double(bytes) / (1 << 20);
}
BENCHMARK(BM_LoadMillionVertexLayer)->Unit(benchmark::kSecond)->Iterations(2);

// Nodes of a level down the land's diagonal, each painted at 257² texels.
void BM_PaintNode(benchmark::State& state) {
    static std::vector<DrapedLayer> layers = [] {
        std::vector<VectorLayer> loaded;
        std::vector<std::string> refusals;
        LoadVectorLayers(MillionVertexLayer(), "roads", "", "", Place(), loaded, refusals);
        std::vector<DrapedLayer> draped;
        for (VectorLayer& layer : loaded) draped.push_back({std::move(layer), 0xff3b30ffu, 3, 0});
        return draped;
    }();
    LandLayout layout;
    layout.width = layout.height = kSide;
    const int level = int(state.range(0)), across = layout.NodesAcross(level);
    std::vector<uint32_t> texels;
    int node = 0;
    size_t painted = 0, paints = 0;
    for (auto _ : state) {
        texels.assign(size_t(kMostTextureSide) * kMostTextureSide, 0xff000000u);
        const int at = (node++ * 7) % across;
        PaintVectors(layers, layout, {level, at, at}, kMostTextureSide, texels);
        for (uint32_t t : texels) painted += t != 0xff000000u;
        ++paints;
    }
    state.counters["texels"] = double(painted) / double(paints);
}
BENCHMARK(BM_PaintNode)->DenseRange(0, 9, 3)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
