// The worker threads: every requested node comes back once, a file that
// turns bad gives a failed node with its reason, and quitting with a long
// queue does not wait for it.
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "stream/node_workers.h"
#include "tests/stream/stream_test_support.h"

namespace {

using namespace stream_test;

Raster SmallLand() {
    Raster r;
    r.width = 100, r.height = 70, r.value = Slopes;
    return r;
}

TEST_F(StreamTest, EveryRequestedNodeComesBackOnce) {
    const LandSource source = Open(WriteRaster(scratch.Path("land.tif"), SmallLand()));
    const std::vector<NodeKey> keys = EveryNode(source.layout);
    NodeWorkers workers;
    std::string error;
    ASSERT_TRUE(workers.Start(source, 2, error)) << error;
    workers.Request(Requests(keys));
    // The next frame asks again, twice over: nothing is read twice.
    std::vector<NodeKey> again = keys;
    again.insert(again.end(), keys.begin(), keys.end());
    workers.Request(Requests(again));
    NodeReader reader;
    ASSERT_TRUE(reader.Open(source, error)) << error;
    std::map<std::tuple<int, int, int>, int> seen;
    for (const NodeResult& r : TakeAll(workers)) {
        const NodeKey& k = r.grid.key;
        ++seen[{k.level, k.x, k.z}];
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.grid.heights, ReadNode(reader, k).heights);
    }
    EXPECT_EQ(seen.size(), keys.size());
    for (const auto& [key, count] : seen) EXPECT_EQ(count, 1);
}

// The raster loses its second half after it was opened: the nodes that lie
// there fail with one line, the others still come back.
TEST_F(StreamTest, ACorruptFileGivesFailedNodesWithAReason) {
    Raster r;
    r.width = r.height = 64, r.value = Slopes;
    const std::string path = WriteRaster(scratch.Path("land.tif"), r);
    const LandSource source = Open(path);
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
    NodeWorkers workers;
    std::string error;
    ASSERT_TRUE(workers.Start(source, 2, error)) << error;
    workers.Request(Requests(EveryNode(source.layout)));
    int failed = 0, read = 0;
    for (const NodeResult& result : TakeAll(workers)) {
        if (result.ok) {
            ++read;
            continue;
        }
        ++failed;
        EXPECT_NE(result.error.find(path), std::string::npos) << result.error;
        EXPECT_EQ(result.error.find('\n'), std::string::npos) << result.error;
    }
    EXPECT_GT(failed, 0);
    EXPECT_GT(read, 0);
}

// Thousands of nodes queued: the destructor drops them and joins.
TEST_F(StreamTest, QuittingDropsTheQueue) {
    Raster r;
    r.width = r.height = 1025, r.value = Slopes, r.block = 256;
    const LandSource source = Open(WriteRaster(scratch.Path("land.tif"), r));
    const std::vector<NodeKey> keys = EveryNode(source.layout);
    ASSERT_GT(keys.size(), 4000u);
    auto workers = std::make_unique<NodeWorkers>();
    std::string error;
    ASSERT_TRUE(workers->Start(source, 2, error)) << error;
    workers->Request(Requests(keys));
    EXPECT_GT(workers->Busy(), 0u);
    workers.reset();
}

}  // namespace
