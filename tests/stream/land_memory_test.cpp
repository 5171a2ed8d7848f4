// The land's memory budget shared out: GDAL's block cache and its network
// chunk cache take their shares of it, the nodes the rest, and together
// they never pass the budget.
#include <gtest/gtest.h>

#include <cpl_conv.h>

#include "raster/point_probe.h"
#include "stream/land_memory.h"
#include "stream/land_source.h"
#include "tests/stream/stream_test_support.h"

namespace {

constexpr size_t kMb = size_t(1) << 20;

struct Split {
    size_t budgetMb;
    bool network;
    size_t blocksMb, chunksMb, nodesMb;
};

TEST(LandMemory, SharesOfEachBudgetAddUpToIt) {
    const Split splits[] = {
        {16, false, 2, 0, 14},     {16, true, 2, 1, 13},
        {64, false, 8, 0, 56},     {64, true, 8, 4, 52},
        {128, true, 16, 8, 104},   {256, false, 32, 0, 224},
        {256, true, 32, 16, 208},  {384, true, 48, 16, 320},
        {1024, true, 64, 16, 944}, {1048576, false, 64, 0, 1048512},
    };
    for (const Split& s : splits) {
        SCOPED_TRACE(testing::Message() << s.budgetMb << " MB, network " << s.network);
        const LandMemoryShares shares = ShareLandMemory(s.budgetMb * kMb, s.network);
        EXPECT_EQ(shares.gdalBlocks, s.blocksMb * kMb);
        EXPECT_EQ(shares.networkChunks, s.chunksMb * kMb);
        EXPECT_EQ(shares.nodes, s.nodesMb * kMb);
        EXPECT_EQ(shares.gdalBlocks + shares.networkChunks + shares.nodes, s.budgetMb * kMb);
    }
}

TEST(LandMemory, ServedLandOrImageryGetsTheChunkShare) {
    LandOptions options;
    options.cacheBytes = 128 * kMb;
    options.path = "/data/land.tif";
    EXPECT_EQ(ShareLandMemory(options).networkChunks, 0u);
    options.imagePath = "https://example.org/image.tif";
    EXPECT_EQ(ShareLandMemory(options).networkChunks, 8 * kMb);
    options.imagePath.clear();
    options.path = "/vsis3/bucket/land.tif";
    EXPECT_EQ(ShareLandMemory(options).networkChunks, 8 * kMb);
}

// GDAL reads its chunk cache's size once, on the first network open: the
// land's preparation sets it before anything is opened.
TEST(LandMemory, ServedLandSetsGdalsChunkCacheBeforeOpening) {
    CPLSetConfigOption("CPL_VSIL_CURL_CACHE_SIZE", nullptr);
    LandOptions options;
    options.cacheBytes = 64 * kMb;
    options.path = "http://127.0.0.1:9/land.tif";
    options.imagePath = "no-such-image.tif";
    std::string error;
    EXPECT_FALSE(CheckLandImage(options, error));
    EXPECT_STREQ(CPLGetConfigOption("CPL_VSIL_CURL_CACHE_SIZE", ""), std::to_string(4 * kMb).c_str());
}

class LandMemoryOpen : public stream_test::StreamTest {};

// The land's block share holds after the land opens, whatever opens the
// same raster next (the readout's probe does at once).
TEST_F(LandMemoryOpen, GdalsBlockCacheKeepsTheLandsShare) {
    stream_test::Raster raster;
    raster.width = 40, raster.height = 30, raster.value = stream_test::Slopes;
    const std::string path = stream_test::WriteRaster(scratch.Path("land.tif"), raster);
    for (const size_t budgetMb : {size_t(16), size_t(64), size_t(1024)}) {
        SCOPED_TRACE(testing::Message() << budgetMb << " MB");
        GDALSetCacheMax64(GIntBig(1) << 30);  // as GDAL starts in a process of its own
        LandOptions options = stream_test::LandAt(path);
        options.cacheBytes = budgetMb * kMb;
        LandSource source;
        std::string error;
        ASSERT_TRUE(OpenLandSource(options, source, error)) << error;
        PointProbe probe;
        ASSERT_TRUE(probe.Open(source.openName, source.openName, error)) << error;
        EXPECT_EQ(size_t(GDALGetCacheMax64()), ShareLandMemory(options).gdalBlocks);
    }
}

}  // namespace
