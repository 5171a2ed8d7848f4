// Shared helpers of the streamed land tests: rasters written with GDAL in a
// scratch folder (each made once per process), a cache folder of the test's
// own, and reading nodes back.
#pragma once
#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_srs_api.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "stream/land_source.h"
#include "stream/node_workers.h"
#include "tests/support/temp_dir.h"

namespace stream_test {

struct Raster {
    int width = 0, height = 0;
    std::function<double(int column, int row)> value;  // as stored: row 0 first
    std::vector<double> geoTransform;                  // empty: none
    bool geographic = false;                           // WGS 84 degrees
    GDALDataType type = GDT_Float32;
    bool hasNoData = false;
    double noData = 0;
    double scale = 1, offset = 0;
    std::vector<int> overviews;  // factors built inside the file
    int block = 16;              // tiles of block² samples
};

// Writes a one-band tiled GeoTIFF at path.
inline void MakeRaster(const std::string& path, const Raster& r) {
    GDALAllRegister();
    const std::string block = std::to_string(r.block);
    const std::string x = "BLOCKXSIZE=" + block, y = "BLOCKYSIZE=" + block;
    const char* options[] = {"TILED=YES", x.c_str(), y.c_str(), nullptr};
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), r.width, r.height, 1, r.type,
                                      const_cast<char**>(options));
    EXPECT_NE(dataset, nullptr) << path;
    if (dataset == nullptr) return;
    if (!r.geoTransform.empty()) GDALSetGeoTransform(dataset, const_cast<double*>(r.geoTransform.data()));
    if (r.geographic) {
        OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
        OSRSetWellKnownGeogCS(srs, "WGS84");
        GDALSetSpatialRef(dataset, srs);
        OSRDestroySpatialReference(srs);
    }
    GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
    if (r.hasNoData) GDALSetRasterNoDataValue(band, r.noData);
    if (r.scale != 1) GDALSetRasterScale(band, r.scale);
    if (r.offset != 0) GDALSetRasterOffset(band, r.offset);
    std::vector<double> values(size_t(r.width) * r.height);
    for (int row = 0; row < r.height; ++row)
        for (int column = 0; column < r.width; ++column) values[size_t(row) * r.width + column] = r.value(column, row);
    EXPECT_EQ(
        GDALRasterIO(band, GF_Write, 0, 0, r.width, r.height, values.data(), r.width, r.height, GDT_Float64, 0, 0),
        CE_None);
    if (!r.overviews.empty()) {
        EXPECT_EQ(GDALBuildOverviews(dataset, "AVERAGE", int(r.overviews.size()), const_cast<int*>(r.overviews.data()),
                                     0, nullptr, nullptr, nullptr),
                  CE_None);
    }
    GDALClose(dataset);
}

// What a raster holds, as text; empty when its values come from anything but
// a plain function (two lambdas cannot be told apart).
inline std::string RasterKey(const Raster& r) {
    double (*const* function)(int, int) = r.value.target<double (*)(int, int)>();
    if (function == nullptr) return {};
    std::ostringstream key;
    key << std::hexfloat << reinterpret_cast<const void*>(*function) << ' ' << r.width << ' ' << r.height << ' '
        << r.geographic << ' ' << r.type << ' ' << r.hasNoData << ' ' << r.noData << ' ' << r.scale << ' ' << r.offset
        << ' ' << r.block << " /";
    for (double g : r.geoTransform) key << ' ' << g;
    key << " /";
    for (int factor : r.overviews) key << ' ' << factor;
    return key.str();
}

// Writes a one-band tiled GeoTIFF and returns its path. A raster this
// process wrote before is copied from a folder kept until the process ends:
// the large ones take longer to compute than most tests take to run.
inline std::string WriteRaster(const std::string& path, const Raster& r) {
    const std::string key = RasterKey(r);
    if (key.empty()) {
        MakeRaster(path, r);
        return path;
    }
    static TempDir made{"stream-rasters"};
    static std::map<std::string, std::string> madeFiles;
    auto [found, added] = madeFiles.emplace(key, made.Path(std::to_string(madeFiles.size()) + ".tif"));
    if (added) MakeRaster(found->second, r);
    std::error_code error;
    std::filesystem::copy_file(found->second, path, std::filesystem::copy_options::overwrite_existing, error);
    EXPECT_FALSE(error) << path << ": " << error.message();
    return path;
}

// Land that no flip or turn maps onto itself, above sea level.
inline double Slopes(int column, int row) { return 100 + 3 * column + 7 * row + 0.25 * column * row; }

inline LandOptions LandAt(const std::string& path, double exaggeration = 1) {
    LandOptions options;
    options.path = path;
    options.exaggeration = exaggeration;
    return options;
}

// Each test gets a scratch folder and a cache folder of its own.
class StreamTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_CACHE_HOME", cache.Path().c_str(), 1); }
    void TearDown() override { unsetenv("XDG_CACHE_HOME"); }

    LandSource Open(const std::string& path, double exaggeration = 1) {
        LandSource source;
        std::string error;
        EXPECT_TRUE(OpenLandSource(LandAt(path, exaggeration), source, error)) << error;
        return source;
    }

    TempDir scratch{"stream"};
    TempDir cache{"stream-cache"};
};

inline NodeGrid ReadNode(NodeReader& reader, NodeKey key) {
    NodeGrid grid;
    std::string error;
    EXPECT_TRUE(reader.Read(key, grid, error)) << error;
    return grid;
}

// Every node of the land, the top level first.
inline std::vector<NodeKey> EveryNode(const LandLayout& l) {
    std::vector<NodeKey> keys;
    for (int level = l.levels - 1; level >= 0; --level)
        for (int z = 0; z < l.NodesDown(level); ++z)
            for (int x = 0; x < l.NodesAcross(level); ++x) keys.push_back({level, x, z});
    return keys;
}

inline std::vector<NodeRequest> Requests(const std::vector<NodeKey>& keys) { return {keys.begin(), keys.end()}; }

// Takes finished nodes until none is busy (or a minute passed, so a lost
// node fails the test instead of hanging it).
inline std::vector<NodeResult> TakeAll(NodeWorkers& workers) {
    std::vector<NodeResult> all;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (workers.Busy() > 0 && std::chrono::steady_clock::now() < giveUp) {
        for (NodeResult& r : workers.TakeFinished(7)) all.push_back(std::move(r));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(workers.Busy(), 0u);
    return all;
}

// Time the workers back off by that the test moves on itself, so a back-off
// passes without being waited for. Its time lives as long as a thread that
// asks for it (a read left to end on its own may ask late).
class TestClock {
public:
    void Advance(std::chrono::milliseconds step) { *passed_ += step.count(); }
    WorkerClock Reader() const {
        return [passed = passed_] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(*passed)); };
    }

private:
    std::shared_ptr<std::atomic<int64_t>> passed_ = std::make_shared<std::atomic<int64_t>>(0);
};

inline size_t At(int column, int row) { return size_t(row) * kNodeSide + column; }

}  // namespace stream_test
