// GDAL's services over in-memory grids: resampling a window onto a grid.
#include "raster/gdal_grid.h"

#include <gtest/gtest.h>

namespace {

TEST(Resampling, AveragesWhenShrinkingAndIsSmoothWhenGrowing) {
    Grid checks(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) checks.At(x, y) = static_cast<float>((x + y) % 2);
    Grid half(2, 2);
    ASSERT_TRUE(ResampleWindow(checks, Window{0, 0, 4, 4}, half, GRIORA_Cubic));
    for (float v : half.values) EXPECT_FLOAT_EQ(v, 0.5f);

    Grid ramp(8, 2);
    for (int x = 0; x < 8; ++x) ramp.At(x, 0) = ramp.At(x, 1) = static_cast<float>(x);
    Grid grown(32, 2);
    ASSERT_TRUE(ResampleWindow(ramp, Window{0, 0, 8, 2}, grown, GRIORA_Cubic));
    // Interior samples of a linear ramp stay on it: sample i lies at source
    // position (i + 0.5) / 4 - 0.5.
    for (int i = 6; i < 26; ++i) EXPECT_NEAR(grown.At(i, 0), (i + 0.5) / 4 - 0.5, 1e-3) << i;
}

}  // namespace
