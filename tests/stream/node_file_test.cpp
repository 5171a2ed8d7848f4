// A node's bytes for the disk cache: read back whole and equal, and any cut
// or changed byte refused rather than trusted.
#include <gtest/gtest.h>

#include "stream/node_file.h"

namespace {

// Each height, coarse height and texel differs from the next, so a value the codec swaps or drops
// changes the decoded node.
NodeGrid SomeNode() {
    NodeGrid g;
    g.key = {3, 17, 5};
    for (int i = 0; i < kNodeSide * kNodeSide; ++i) {
        g.heights.push_back(10.5f + i);
        g.coarseHeights.push_back(11.25f + 2 * i);
    }
    g.lowest = 10.5f, g.highest = 600, g.error = 2.5f;
    g.textureSide = 17;
    for (int i = 0; i < 17 * 17; ++i) g.texture.push_back(0xff000000u | uint32_t(i * 977));
    return g;
}

TEST(NodeFile, ANodeReadsBackEqual) {
    const NodeGrid node = SomeNode();
    NodeGrid read;
    ASSERT_TRUE(DecodeNode(EncodeNode(node), read));
    // Re-encoding the decoded node must give the same bytes, which also covers fields not compared
    // one by one, such as lowest and highest.
    EXPECT_EQ(EncodeNode(read), EncodeNode(node));
    EXPECT_TRUE(read.key == node.key);
    EXPECT_EQ(read.heights, node.heights);
    EXPECT_EQ(read.coarseHeights, node.coarseHeights);
    EXPECT_EQ(read.texture, node.texture);
    EXPECT_EQ(read.textureSide, node.textureSide);
    EXPECT_EQ(read.error, node.error);
}

TEST(NodeFile, CutOrChangedBytesAreRefused) {
    const std::string bytes = EncodeNode(SomeNode());
    // The places span the start, the middle and the end; a cut at bytes.size() - 1 loses only the
    // last byte.
    const size_t places[] = {0, 5, 20, 100, bytes.size() / 2, bytes.size() - 17, bytes.size() - 1};
    for (size_t at : places) {
        SCOPED_TRACE(at);
        NodeGrid read;
        EXPECT_FALSE(DecodeNode(bytes.substr(0, at), read));
        std::string changed = bytes;
        // XOR with 0x10 changes exactly one bit of the byte at this place.
        changed[at] = char(changed[at] ^ 0x10);
        EXPECT_FALSE(DecodeNode(changed, read));
        // Both refused decodes wrote into this fresh grid, so neither may have filled its heights.
        EXPECT_TRUE(read.heights.empty()) << "nothing taken from a refused file";
    }
    NodeGrid read;
    // One byte past the end is refused too, so the length must match exactly.
    EXPECT_FALSE(DecodeNode(bytes + "x", read));
}

}  // namespace
