// Markers on the screen: those in view only, nearer first, none whose box
// overlaps a nearer one's, none the land hides.
#include "app/land_markers.h"

#include <gtest/gtest.h>

#include "app/flight_path.h"

namespace {

// Looking north from 100 m up over the origin, level.
Camera NorthFacing() {
    Camera camera;
    EXPECT_TRUE(camera.ComputeProjection(800, 600, 60, 1, 100000));
    CameraKey pose;
    pose.y = 100;
    camera.world = CameraWorldOfPose(pose);
    return camera;
}

std::vector<size_t> Shown(const std::vector<PlacedMarker>& placed) {
    std::vector<size_t> shown;
    for (const PlacedMarker& p : placed) shown.push_back(p.marker);
    return shown;
}

TEST(LandMarkers, InViewNearerFirstAndNoneOverAnother) {
    const Camera camera = NorthFacing();
    const std::vector<LandMarker> markers = {
        {{0, 100, 2000}, "far"},        // 0: straight ahead
        {{0, 100, -500}, "behind"},     // 1: behind the camera
        {{-300, 100, 500}, "left"},     // 2: ahead, to the left
        {{0, 100, 1000}, "near"},       // 3: straight ahead, nearer than 0
        {{0, 102, 2010}, "far too"},    // 4: just behind 0: its box overlaps 3's or 0's
        {{5000, 100, 100}, "outside"},  // 5: far right, out of the picture
        {{200, 100, 700}, ""},          // 6: ahead to the right, no label
    };
    const auto none = [](const LandMarker&, float) { return false; };
    const std::vector<PlacedMarker> placed = PlaceMarkers(markers, camera, none, 2.2f);
    EXPECT_EQ(Shown(placed), (std::vector<size_t>{2, 6, 3}));
    for (size_t i = 1; i < placed.size(); ++i) EXPECT_LE(placed[i - 1].distance, placed[i].distance);
    // Straight ahead is the picture's middle, across and a little above the horizon's middle.
    EXPECT_NEAR(placed[2].x, 50, 0.01);
    EXPECT_LT(placed[0].x, 50);
    EXPECT_GT(placed[1].x, 50);

    // Without the nearer one in the way, the next one straight ahead shows.
    std::vector<LandMarker> fewer = markers;
    fewer[3].at = {0, 100, -1000};  // behind now
    EXPECT_EQ(Shown(PlaceMarkers(fewer, camera, none, 2.2f)), (std::vector<size_t>{2, 6, 0}));
}

TEST(LandMarkers, HiddenOnesLeaveTheirPlaceToOthers) {
    const Camera camera = NorthFacing();
    const std::vector<LandMarker> markers = {{{0, 100, 1000}, "behind a hill"}, {{0, 100, 2000}, "beyond"}};
    std::vector<float> asked;
    const auto hill = [&](const LandMarker& m, float distance) {
        asked.push_back(distance);
        return m.label == "behind a hill";
    };
    EXPECT_EQ(Shown(PlaceMarkers(markers, camera, hill, 2.2f)), (std::vector<size_t>{1}));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NEAR(asked[0], 1000, 1);
}

}  // namespace
