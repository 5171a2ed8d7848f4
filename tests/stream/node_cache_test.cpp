// The disk cache of nodes read from a server: a node comes back as stored,
// a damaged file is dropped rather than trusted, the least recently used
// go first past the bound, and another version of the file on the server
// holds nothing yet.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "stream/node_cache.h"
#include "stream/node_file.h"
#include "tests/stream/stream_test_support.h"

namespace {

using namespace stream_test;

// Heights follow key.x, coarse heights key.z and texture key.level, so nodes of different keys
// encode differently and a load of the wrong node shows.
NodeGrid NodeAt(NodeKey key) {
    NodeGrid g;
    g.key = key;
    g.heights.assign(kNodeSide * kNodeSide, 5.0f + key.x);
    g.coarseHeights.assign(kNodeSide * kNodeSide, 6.0f + key.z);
    g.textureSide = 17;
    g.texture.assign(17 * 17, 0xff00ff00u + uint32_t(key.level));
    return g;
}

// The /vsicurl/ open name marks the land as read from a server.
LandSource Served() {
    LandSource source;
    source.options.path = "http://127.0.0.1:1/land.tif";
    source.openName = "/vsicurl/" + source.options.path;
    return source;
}

// Only the size varies across tests; 1000 against 1001 is enough to stand for another version of
// the file.
ServerStamp Stamp(long long size) {
    ServerStamp stamp;
    stamp.size = size, stamp.modified = "Tue, 14 Nov 2023 22:13:20 GMT", stamp.etag = "\"abc\"";
    return stamp;
}

// Node files are counted anywhere below the root, however deep.
std::vector<std::filesystem::path> NodeFiles(const std::string& root) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.path().extension() == ".node") files.push_back(entry.path());
    return files;
}

// Spaces the calls 20 ms apart, so their order of use is told apart by time.
void Later() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

TEST_F(StreamTest, TheDiskCacheGivesBackWhatItHolds) {
    NodeCache nodes;
    std::string error;
    ASSERT_TRUE(nodes.Open(Served(), Stamp(1000), size_t(64) << 20, error)) << error;
    const NodeRequest request({2, 3, 4}, 17);
    NodeGrid read;
    EXPECT_FALSE(nodes.Load(request, read));
    nodes.Store(request, NodeAt(request.key));
    ASSERT_TRUE(nodes.Load(request, read));
    EXPECT_EQ(EncodeNode(read), EncodeNode(NodeAt(request.key)));
    // The texture side is part of an entry's key.
    EXPECT_FALSE(nodes.Load(NodeRequest({2, 3, 4}, 33), read)) << "another texture side is another entry";

    // The file changed on the server: its nodes are another folder's.
    NodeCache changed;
    ASSERT_TRUE(changed.Open(Served(), Stamp(1001), size_t(64) << 20, error)) << error;
    EXPECT_FALSE(changed.Load(request, read));
}

TEST_F(StreamTest, ADamagedNodeFileIsDroppedNotTrusted) {
    NodeCache nodes;
    std::string error;
    ASSERT_TRUE(nodes.Open(Served(), Stamp(1000), size_t(64) << 20, error)) << error;
    const NodeRequest request({1, 0, 1}, 17);
    nodes.Store(request, NodeAt(request.key));
    const std::vector<std::filesystem::path> files = NodeFiles(cache.Path());
    ASSERT_EQ(files.size(), 1u);
    {
        std::fstream file(files[0], std::ios::in | std::ios::out | std::ios::binary);
        // One byte at offset 40 is overwritten; the load must then fail and remove the file.
        file.seekp(40);
        file.put('\x7f');
    }
    NodeGrid read;
    EXPECT_FALSE(nodes.Load(request, read));
    EXPECT_TRUE(NodeFiles(cache.Path()).empty());
}

TEST_F(StreamTest, TheLeastRecentlyUsedNodesGoPastTheBound) {
    const size_t nodeBytes = EncodeNode(NodeAt({0, 0, 0})).size();
    NodeCache nodes;
    std::string error;
    // A bound of 2.5 nodes' bytes holds two nodes, so storing a third must drop one.
    ASSERT_TRUE(nodes.Open(Served(), Stamp(1000), nodeBytes * 5 / 2, error)) << error;
    const NodeRequest a({0, 1, 0}, 17), b({0, 2, 0}, 17), c({0, 3, 0}, 17);
    nodes.Store(a, NodeAt(a.key));
    Later();
    nodes.Store(b, NodeAt(b.key));
    Later();
    NodeGrid read;
    ASSERT_TRUE(nodes.Load(a, read));  // a is used again: b is now the oldest
    Later();
    nodes.Store(c, NodeAt(c.key));
    EXPECT_TRUE(nodes.Load(a, read));
    EXPECT_FALSE(nodes.Load(b, read));
    EXPECT_TRUE(nodes.Load(c, read));
    // Only a and c remain on disk.
    EXPECT_EQ(NodeFiles(cache.Path()).size(), 2u);
}

}  // namespace
