// Land read from a real web server on loopback: the same nodes as the local
// file, a server that stops and comes back, a proxy that delays, resets,
// cuts and refuses, a file that changes on the server, a warm disk cache
// that asks for no block and places land on the globe as read, and quitting
// while a transfer stalls. Where the workers back off, they go by a clock
// the test moves on, not by the wall's.
#include <cpl_vsi.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "raster/gdal_grid.h"
#include "stream/node_file.h"
#include "stream/node_workers.h"
#include "tests/stream/served_land_support.h"
#include "tests/stream/stream_test_support.h"

namespace {

using namespace stream_test;
using namespace served_test;
using Clock = std::chrono::steady_clock;

constexpr int kSide = 513;

// A Cloud-Optimized GeoTIFF of the land, with its overviews; in WGS84
// degrees (on the globe) or in metres of no coordinate system (flat).
std::string WriteCog(const std::string& path, const TempDir& scratch, double (*value)(int, int),
                     bool geographic = false) {
    Raster r;
    r.width = r.height = kSide, r.value = value, r.type = GDT_Int16, r.block = 128, r.geographic = geographic;
    r.geoTransform = geographic ? std::vector<double>{-35.2, 0.0005, 0, -7.9, 0, -0.0005}
                                : std::vector<double>{300000, 10, 0, 5500000, 0, -10};
    const std::string tiff = WriteRaster(scratch.Path("plain.tif"), r);
    OwnedDataset plain(GDALOpen(tiff.c_str(), GA_ReadOnly));
    const char* options[] = {"BLOCKSIZE=128", "COMPRESS=DEFLATE", "OVERVIEWS=AUTO", nullptr};
    OwnedDataset cog(GDALCreateCopy(GDALGetDriverByName("COG"), path.c_str(), plain.get(), FALSE,
                                    const_cast<char**>(options), nullptr, nullptr));
    EXPECT_TRUE(cog) << path;
    return path;
}

double Hills(int column, int row) { return 200 + 150 * std::sin(column * 0.05) * std::cos(row * 0.037) + row * 0.5; }
double OtherHills(int column, int row) { return 50 + Hills(row, column); }

LandOptions ServedOptions(const std::string& url, size_t diskCacheBytes) {
    LandOptions options = LandAt(url);
    options.diskCacheBytes = diskCacheBytes;
    return options;
}

std::vector<NodeKey> Level(const LandLayout& l, int level) {
    std::vector<NodeKey> keys;
    for (const NodeKey& k : EveryNode(l))
        if (k.level == level) keys.push_back(k);
    return keys;
}

// What a run of the workers gave: nodes and lines, in the order they came.
struct Flown {
    std::map<std::tuple<int, int, int>, NodeResult> nodes;
    std::vector<std::string> messages;
    int failed = 0;
};

// The workers' time a loop of Fly moves a test's clock on.
constexpr std::chrono::milliseconds kFrameTime(100);

// Asks for keys every few milliseconds, as the frame does, until all came
// back or the time is up; `during` runs once a loop (to stop a server...),
// and the workers' time, when they go by `clock`, moves on kFrameTime.
Flown Fly(NodeWorkers& workers, const std::vector<NodeKey>& keys, std::chrono::seconds limit,
          const std::function<void(const Flown&)>& during = nullptr, TestClock* clock = nullptr) {
    Flown run;
    const auto giveUp = Clock::now() + limit;
    while (run.nodes.size() < keys.size() && Clock::now() < giveUp) {
        std::vector<NodeRequest> wanted;
        for (const NodeKey& k : keys)
            if (!run.nodes.count({k.level, k.x, k.z})) wanted.push_back(k);
        workers.Request(wanted);
        for (NodeResult& r : workers.TakeFinished(64)) {
            run.failed += !r.ok;
            const NodeKey k = r.grid.key;
            run.nodes[{k.level, k.x, k.z}] = std::move(r);
        }
        for (std::string& line : workers.TakeMessages()) run.messages.push_back(std::move(line));
        if (during) during(run);
        if (clock) clock->Advance(kFrameTime);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (std::string& line : workers.TakeMessages()) run.messages.push_back(std::move(line));
    return run;
}

class ServedLand : public StreamTest {
protected:
    void SetUp() override {
        StreamTest::SetUp();
        // GDAL keeps what it fetched in memory across datasets: each test starts afresh.
        VSICurlClearCache();
        local = WriteCog(nginx.Root("land.tif"), scratch, Hills);
        ASSERT_TRUE(nginx.Start());
        localSource = Open(local);
        std::string error;
        ASSERT_TRUE(localReader.Open(localSource, error)) << error;
    }

    LandSource OpenServed(const std::string& url, size_t diskCacheBytes = 0) {
        LandSource source;
        std::string error;
        EXPECT_TRUE(OpenLandSource(ServedOptions(url, diskCacheBytes), source, error)) << error;
        return source;
    }

    // Every node that came back is the local file's node, bit for bit.
    void ExpectLocalNodes(const Flown& run) {
        for (const auto& [key, result] : run.nodes) {
            if (!result.ok) continue;
            EXPECT_EQ(EncodeNode(result.grid), EncodeNode(ReadNode(localReader, result.grid.key)))
                << "node " << std::get<1>(key) << ", " << std::get<2>(key) << " of level " << std::get<0>(key);
        }
    }

    Nginx nginx;
    std::string local;
    LandSource localSource;
    NodeReader localReader;
};

// The small land fits GDAL's memory of fetched blocks whole: emptied, the
// workers' reads go to the server. (Their readers, opening as the threads
// start, may still find the header there.)
void ForgetFetched() {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    VSICurlClearCache();
}

size_t Count(const std::vector<std::string>& lines, const std::string& part) {
    return size_t(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

TEST_F(ServedLand, ReadsTheSameNodesAsTheLocalFile) {
    const LandSource served = OpenServed(nginx.Url("land.tif"));
    EXPECT_EQ(served.layout.levels, localSource.layout.levels);
    EXPECT_EQ(served.layout.lowest, localSource.layout.lowest);
    EXPECT_EQ(served.layout.highest, localSource.layout.highest);
    EXPECT_EQ(served.options.path, nginx.Url("land.tif"));
    NodeWorkers workers;
    std::string error;
    ASSERT_TRUE(workers.Start(served, 2, error)) << error;
    const std::vector<NodeKey> keys = EveryNode(served.layout);
    const Flown run = Fly(workers, keys, std::chrono::seconds(60));
    ASSERT_EQ(run.nodes.size(), keys.size());
    EXPECT_EQ(run.failed, 0);
    EXPECT_TRUE(run.messages.empty()) << run.messages.front();
    ExpectLocalNodes(run);
    EXPECT_GT(Count(nginx.Log(), "\" 206 "), 0u) << "read with range requests";
}

// Imagery from a URL over land from a URL: the textures of the local files.
TEST_F(ServedLand, DrapedImageryFromTheServerIsTheLocalFiles) {
    const std::string land = std::string(QS_REAL_LAND_DIR) + "/olinda_dem_utm25s.tif",
                      image = std::string(QS_REAL_LAND_DIR) + "/L7_ETMs.tif";
    if (!std::filesystem::exists(image)) GTEST_SKIP() << "no real land (scripts/setup.sh unpacks it)";
    std::filesystem::copy_file(land, nginx.Root("olinda.tif"));
    std::filesystem::copy_file(image, nginx.Root("landsat.tif"));
    auto open = [](const std::string& land, const std::string& image) {
        LandOptions options = LandAt(land);
        options.imagePath = image;
        options.imageBands = {3, 2, 1};
        LandSource source;
        std::string error;
        EXPECT_TRUE(OpenLandSource(options, source, error)) << error;
        return source;
    };
    const LandSource local = open(land, image);
    const LandSource served = open(nginx.Url("olinda.tif"), nginx.Url("landsat.tif"));
    NodeReader localImage, servedImage;
    std::string error;
    ASSERT_TRUE(localImage.Open(local, error)) << error;
    ASSERT_TRUE(servedImage.Open(served, error)) << error;
    for (const NodeKey& key : EveryNode(local.layout)) {
        const NodeGrid a = ReadNode(localImage, key), b = ReadNode(servedImage, key);
        ASSERT_GT(a.texture.size(), 0u);
        EXPECT_EQ(EncodeNode(a), EncodeNode(b)) << "node " << key.x << ", " << key.z << " of level " << key.level;
    }
}

// Large land without overviews would be read whole: refused in one line
// that says how to make a copy fit to stream.
TEST_F(ServedLand, ALargeFileWithoutOverviewsIsRefused) {
    Raster r;
    r.width = r.height = 2200, r.value = Slopes, r.type = GDT_Int16, r.block = 256;
    WriteRaster(nginx.Root("bare.tif"), r);
    LandSource source;
    std::string error;
    EXPECT_FALSE(OpenLandSource(ServedOptions(nginx.Url("bare.tif"), 0), source, error));
    EXPECT_NE(error.find("has no overviews"), std::string::npos) << error;
    EXPECT_NE(error.find("quadscape-import " + nginx.Url("bare.tif") + " --cog"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_LT(Count(nginx.Log(), "bare.tif"), 20u) << "no more than the header was read";
}

// A file the server does not have and a server that cannot be reached are
// told apart, for the land and for its image (which is dropped, the land
// opening without it).
TEST_F(ServedLand, AMissingFileIsToldFromAServerThatCannotBeReached) {
    const std::string missing = nginx.Url("missing.tif"), land = nginx.Url("land.tif");
    const std::string noFile = missing + ": the server has no such file (HTTP 404)";
    LandSource source;
    std::string error;
    EXPECT_FALSE(OpenLandSource(ServedOptions(missing, 0), source, error));
    EXPECT_EQ(error, noFile);
    LandOptions draped = ServedOptions(land, 0);
    draped.imagePath = missing;
    ASSERT_TRUE(OpenLandSource(draped, source, error)) << error;
    EXPECT_EQ(source.droppedImage, noFile);
    EXPECT_TRUE(source.imageOpenName.empty());

    nginx.Stop();
    VSICurlClearCache();
    const std::string down = "the server 127.0.0.1:" + std::to_string(nginx.Port()) + " cannot be reached (";
    EXPECT_FALSE(OpenLandSource(ServedOptions(land, 0), source, error));
    EXPECT_EQ(error.rfind(land + ": " + down, 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    draped.path = local;
    ASSERT_TRUE(OpenLandSource(draped, source, error)) << error;
    EXPECT_EQ(source.droppedImage.rfind(missing + ": " + down, 0), 0u) << source.droppedImage;
}

// The server stops while the finest level is wanted: one line, nothing read
// and nothing given up while it is gone, then every node after its restart.
TEST_F(ServedLand, AStoppedServerIsOneOutageAndTheLandComesBackAfterItsRestart) {
    const LandSource served = OpenServed(nginx.Url("land.tif"));
    NodeWorkers workers;
    TestClock clock;
    std::string error;
    ASSERT_TRUE(workers.Start(served, 2, error, clock.Reader())) << error;
    ForgetFetched();
    nginx.Stop();
    const std::vector<NodeKey> keys = Level(served.layout, 0);
    bool restarted = false;
    size_t nodesWhileDown = 0;
    int framesDown = 0;
    const Flown run = Fly(
        workers, keys, std::chrono::seconds(60),
        [&](const Flown& run) {
            if (restarted || run.messages.empty()) return;
            // Down for a few back-offs (4 s of the workers' time), then back.
            if (++framesDown * kFrameTime < std::chrono::seconds(4)) return;
            nodesWhileDown = run.nodes.size();
            restarted = nginx.Start();
        },
        &clock);
    EXPECT_TRUE(restarted);
    EXPECT_EQ(nodesWhileDown, 0u);
    ASSERT_EQ(run.nodes.size(), keys.size());
    EXPECT_EQ(run.failed, 0);
    ExpectLocalNodes(run);
    ASSERT_EQ(run.messages.size(), 2u);
    EXPECT_EQ(run.messages[0].rfind("ERROR: " + nginx.Url("land.tif") + ": the server stopped answering (", 0), 0u)
        << run.messages[0];
    EXPECT_NE(run.messages[1].find("answers again"), std::string::npos) << run.messages[1];
}

// Every kind of spoiled answer ends in the right nodes, read again after
// a back-off (said once and once more when it passes), never in wrong ones.
TEST_F(ServedLand, SpoiledAnswersEndInTheRightNodes) {
    FlakyProxy proxy(nginx.Port());
    const char* const faults[] = {"delay 0.05", "reset 4", "cut 4", "status 500 4", "status 404 4"};
    for (const char* fault : faults) {
        SCOPED_TRACE(fault);
        VSICurlClearCache();
        proxy.SetFault("pass");
        const LandSource served = OpenServed(proxy.Url("land.tif"));
        NodeWorkers workers;
        TestClock clock;
        std::string error;
        ASSERT_TRUE(workers.Start(served, 2, error, clock.Reader())) << error;
        ForgetFetched();
        proxy.SetFault(fault);
        const size_t spoiled = proxy.Spoiled();
        const std::vector<NodeKey> keys = Level(served.layout, 0);
        // A burst of spoiled answers, then a sound server: a rate of faults that
        // spoils one of every few requests for good would fail a node that needs
        // that many, every time it is tried again.
        const Flown run = Fly(
            workers, keys, std::chrono::seconds(90),
            [&](const Flown&) {
                if (proxy.Spoiled() > spoiled + 1) proxy.SetFault("pass");
            },
            &clock);
        EXPECT_GT(proxy.Spoiled(), spoiled);
        EXPECT_EQ(run.nodes.size(), keys.size());
        EXPECT_EQ(run.failed, 0);
        ExpectLocalNodes(run);
        // A flaky server is said once a minute at most.
        EXPECT_LE(Count(run.messages, "stopped answering"), 1u);
        EXPECT_EQ(Count(run.messages, "answers again"), Count(run.messages, "stopped answering"));
        if (std::string(fault).rfind("delay", 0) == 0) {
            EXPECT_TRUE(run.messages.empty());
        }
    }
}

// Replaced by other land while the viewer reads it: one line, and no more
// reads of it.
TEST_F(ServedLand, AFileChangedOnTheServerIsSaidOnceAndReadNoMore) {
    const LandSource served = OpenServed(nginx.Url("land.tif"));
    NodeWorkers workers;
    TestClock clock;
    std::string error;
    ASSERT_TRUE(workers.Start(served, 2, error, clock.Reader())) << error;
    ForgetFetched();
    WriteCog(nginx.Root("other.tif"), scratch, OtherHills);
    std::filesystem::rename(nginx.Root("other.tif"), nginx.Root("land.tif"));
    // The stamp is asked for at most once a second.
    clock.Advance(std::chrono::milliseconds(1100));
    const std::vector<NodeKey> keys = Level(served.layout, 0);
    const Flown run = Fly(workers, keys, std::chrono::seconds(20), [&](const Flown& run) {
        if (!run.messages.empty()) workers.Request(Requests(keys));
    });
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0].rfind("ERROR: " + nginx.Url("land.tif") + " changed on the server", 0), 0u)
        << run.messages[0];
    EXPECT_EQ(workers.Busy(), 0u);
    EXPECT_LT(run.nodes.size(), keys.size());
}

// The ranges of the requests in the log lines.
std::set<std::string> Ranges(const std::vector<std::string>& lines) {
    std::set<std::string> ranges;
    for (const std::string& line : lines) {
        const size_t open = line.find('"'), close = line.find('"', open + 1);
        if (open != std::string::npos && close != std::string::npos) ranges.insert(line.substr(open, close - open));
    }
    return ranges;
}

// A second flight over the same nodes, GDAL's memory emptied, reads them
// from the disk: it asks the server only for what opening a reader asks.
TEST_F(ServedLand, AWarmDiskCacheAsksTheServerForNoBlock) {
    const std::vector<NodeKey> keys = EveryNode(localSource.layout);
    auto flight = [&](size_t& requestsBefore) {
        const LandSource served = OpenServed(nginx.Url("land.tif"), size_t(64) << 20);
        requestsBefore = nginx.Log().size();
        NodeWorkers workers;
        std::string error;
        EXPECT_TRUE(workers.Start(served, 2, error)) << error;
        const Flown run = Fly(workers, keys, std::chrono::seconds(60));
        EXPECT_EQ(run.nodes.size(), keys.size());
        ExpectLocalNodes(run);
    };
    size_t firstStart = 0, secondStart = 0;
    flight(firstStart);
    const std::vector<std::string> firstLog = nginx.Log();
    const std::vector<std::string> first(firstLog.begin() + firstStart, firstLog.end());
    VSICurlClearCache();
    // What opening a reader alone asks for.
    const size_t openStart = nginx.Log().size();
    {
        NodeReader reader;
        std::string error;
        ASSERT_TRUE(reader.Open(OpenServed(nginx.Url("land.tif")), error)) << error;
    }
    VSICurlClearCache();
    const std::vector<std::string> openLog = nginx.Log();
    const std::set<std::string> opening = Ranges(std::vector<std::string>(openLog.begin() + openStart, openLog.end()));
    flight(secondStart);
    const std::vector<std::string> secondLog = nginx.Log();
    const std::vector<std::string> second(secondLog.begin() + secondStart, secondLog.end());
    std::vector<std::string> blocks;
    for (const std::string& range : Ranges(second))
        if (!opening.count(range)) blocks.push_back(range);
    EXPECT_TRUE(blocks.empty()) << blocks.size() << " ranges beyond the opening's, the first " << blocks.front();
    size_t firstBlocks = 0;
    for (const std::string& range : Ranges(first)) firstBlocks += !opening.count(range);
    EXPECT_GT(firstBlocks, 0u) << "the first flight read blocks from the server";
}

// Land on the globe kept on disk: a later flight, the server stopped once
// the readers opened and GDAL's memory of blocks emptied, takes every node
// from the disk, placed on the Earth as the local file's nodes are.
TEST_F(ServedLand, NodesFromTheDiskCacheLieOnTheGlobeAsReadOnes) {
    const LandSource globe = Open(WriteCog(nginx.Root("globe.tif"), scratch, Hills, true));
    ASSERT_TRUE(globe.onGlobe);
    NodeReader fresh;
    std::string error;
    ASSERT_TRUE(fresh.Open(globe, error)) << error;
    const std::vector<NodeKey> keys = EveryNode(globe.layout);
    auto flight = [&](bool serverStops) {
        const LandSource served = OpenServed(nginx.Url("globe.tif"), size_t(64) << 20);
        EXPECT_TRUE(served.onGlobe);
        NodeWorkers workers;
        std::string error;
        EXPECT_TRUE(workers.Start(served, 2, error)) << error;
        if (serverStops) std::this_thread::sleep_for(std::chrono::milliseconds(200)), nginx.Stop();
        return Fly(workers, keys, std::chrono::seconds(60));
    };
    flight(false);
    VSICurlClearCache();
    const Flown held = flight(true);
    ASSERT_EQ(held.nodes.size(), keys.size());
    EXPECT_EQ(held.failed, 0);
    for (const auto& [key, result] : held.nodes) {
        const NodeGrid read = ReadNode(fresh, result.grid.key);
        ASSERT_EQ(result.grid.positions.size(), size_t(6) * kNodeSide * kNodeSide);
        EXPECT_EQ(result.grid.positions, read.positions);
        EXPECT_EQ(Length(result.grid.centre - read.centre), 0);
        EXPECT_EQ(Length(result.grid.up - read.up), 0);
        EXPECT_EQ(result.grid.radius, read.radius);
        EXPECT_EQ(EncodeNode(result.grid), EncodeNode(read));
    }
}

// The server stops sending in the middle of a transfer: stopping the
// workers does not wait for GDAL's timeouts.
TEST_F(ServedLand, QuittingDoesNotWaitForAStalledTransfer) {
    FlakyProxy proxy(nginx.Port());
    const LandSource served = OpenServed(proxy.Url("land.tif"));
    auto workers = std::make_unique<NodeWorkers>();
    std::string error;
    ASSERT_TRUE(workers->Start(served, 2, error)) << error;
    ForgetFetched();
    proxy.SetFault("stall");
    workers->Request(Requests(Level(served.layout, 0)));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_GT(workers->Busy(), 0u);
    const auto start = Clock::now();
    workers.reset();
    // GDAL gives up on a stalled transfer after 10 seconds.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    // The reads left behind fail as their connections close, before another
    // test empties GDAL's caches under them.
    proxy.Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

}  // namespace
