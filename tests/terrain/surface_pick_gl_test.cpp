// The point picked under a pixel lies on the surface the frame drew there:
// where the depth buffer puts it, for streamed land while nodes still blend
// in and once at rest, and for the resident map at full detail.
#include <gtest/gtest.h>

#include <cmath>

#include "app/land_pick.h"
#include "tests/stream/stream_test_support.h"
#include "tests/terrain/streamed_land_fixture.h"

namespace {

// Hills and valleys of a few hundred metres, no sea.
double Hills(int column, int row) {
    return 300 + 120 * std::sin(column * 0.05) * std::cos(row * 0.04) + 40 * std::sin((column + 2 * row) * 0.21);
}

class SurfacePick : public StreamedLandTest {
protected:
    // The distance from the camera to the drawn surface under a pixel
    // (counted from the top left, as the window reports the cursor), from
    // the depth buffer; NaN where the clear colour shows.
    static double DrawnDistance(int x, int y) {
        float depth = 1;
        glReadPixels(x, kViewSize - 1 - y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        if (depth >= 1) return NAN;
        double model[16], projection[16], wx, wy, wz;
        GLint viewport[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, model);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        gluUnProject(x + 0.5, kViewSize - 1 - y + 0.5, depth, model, projection, viewport, &wx, &wy, &wz);
        const Vector3 eye = MainCamera().Position();
        return std::sqrt((wx - eye.x) * (wx - eye.x) + (wy - eye.y) * (wy - eye.y) + (wz - eye.z) * (wz - eye.z));
    }

    // Over a grid of pixels: the pick's distance against the drawn one.
    void ExpectPicksOnDrawnSurface() {
        int compared = 0;
        for (int y = 24; y < kViewSize; y += 26)
            for (int x = 8; x < kViewSize; x += 30) {
                const double drawn = DrawnDistance(x, y);
                const std::optional<PickedPoint> picked = PickLand(GroundOf(*terrain), MainCamera(), x + 0.5, y + 0.5);
                if (std::isnan(drawn)) continue;
                ASSERT_TRUE(picked) << x << ", " << y;
                EXPECT_NEAR(picked->distance, drawn, 0.05 + 5e-4 * drawn) << x << ", " << y;
                ++compared;
            }
        EXPECT_GT(compared, 40);
    }
};

TEST_F(SurfacePick, StreamedLandWhileNodesBlendInAndAtRest) {
    stream_test::Raster raster;
    raster.width = raster.height = 257;
    raster.value = Hills;
    raster.geoTransform = {500000, 10, 0, 5000000, 0, -10};
    OpenLand(stream_test::WriteRaster(scratch.Path("hills.tif"), raster));
    Place(0, 150, 600, 25);
    DrawUntilAtRest();
    ExpectPicksOnDrawnSurface();
    // Nearer, finer nodes arrive and blend in from their parents' shape.
    Place(0, 60, 300, 25);
    for (int frame = 0; frame < 3; ++frame) {
        DrawFrame(true, 0.05);
        ExpectPicksOnDrawnSurface();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
}

TEST_F(SurfacePick, ResidentMapAtFullDetailInBothVertexLayouts) {
    for (const bool floats : {false, true}) {
        SCOPED_TRACE(floats ? "float heights" : "whole-unit heights");
        settings.bufferObjects = floats;
        Build(256, 32, [](int column, int row) { return float(Hills(column, row) * 0.2); });
        terrain->Controls().lod.mode = LodMode::FixedThenErrorRule;
        terrain->SetLod(0);
        terrain->Controls().drawWater = false;
        MainCamera().Init(0, 90, 80);
        MainCamera().Rotate(30, 1, 0, 0, false);
        DrawFrame();
        ExpectPicksOnDrawnSurface();
    }
}

}  // namespace
