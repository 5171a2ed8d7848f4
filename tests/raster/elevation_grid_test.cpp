// Elevation rasters: the viewer's headerless heightmap read as a raster.
#include "raster/elevation_grid.h"

#include <cpl_vsi.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Eight bytes form a 2 × 2 grid of little-endian 16-bit heights, scaled by 1/512. The byte pair
// (0, 2) becomes 512 and then 1, and (1, 0) becomes 1 and then 1/512.
TEST(RawInput, ReadsTheViewersHeightsAndRefusesAWrongSize) {
    const char* path = "/vsimem/raw_input.raw";
    std::vector<uint8_t> bytes = {0, 0, 0, 2, 1, 0, 0xFF, 0xFF};
    // FALSE leaves ownership with the vector, which outlives the file until VSIUnlink.
    VSIFCloseL(VSIFileFromMemBuffer(path, bytes.data(), bytes.size(), FALSE));
    std::string error;
    const OwnedDataset raw = OpenRawHeightmap(path, 2, error);
    ASSERT_TRUE(raw) << error;
    GDALRasterBandH band = GDALGetRasterBand(raw.get(), 1);
    std::vector<float> values(4);
    ASSERT_EQ(GDALRasterIO(band, GF_Read, 0, 0, 2, 2, values.data(), 2, 2, GDT_Float32, 0, 0), CE_None);
    for (float& v : values) v *= static_cast<float>(GDALGetRasterScale(band, nullptr));
    EXPECT_EQ(values, (std::vector<float>{0, 1, 1 / 512.0f, 65535 / 512.0f}));
    EXPECT_FALSE(OpenRawHeightmap(path, 3, error));
    // Side 3 needs 3 × 3 × 2 = 18 bytes.
    EXPECT_EQ(error, "holds 8 bytes, but a raw heightmap of side 3 holds 18");
    VSIUnlink(path);
}

}  // namespace
