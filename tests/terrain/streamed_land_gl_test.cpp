// Streamed land drawn through the real pass: no gap ever shows the clear
// colour while nodes arrive and the camera flies, a change of level is no
// bigger a change of picture than any other step, land far from its
// coordinates' origin looks the same, and the height query is the source's
// bilinear sample where full detail is loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include <filesystem>
#include <set>
#include <sstream>

#include "formats/scene.h"
#include "tests/support/console_capture.h"
#include "tests/stream/stream_test_support.h"
#include "tests/terrain/streamed_land_fixture.h"

namespace {

// Rough land: ridges and noise at every scale, hundreds of metres of relief,
// all above the sea.
double Rough(int column, int row) {
    double h = 400 + 250 * std::sin(column * 0.011) * std::cos(row * 0.009);
    double amplitude = 60;
    for (int octave = 0; octave < 7; ++octave) {
        const uint32_t cell = uint32_t(column >> (6 - octave)) * 73856093u ^ uint32_t(row >> (6 - octave)) * 19349663u;
        const uint32_t hashed = (cell ^ (cell >> 13)) * 1274126177u;
        h += amplitude * ((hashed >> 8 & 0xffff) / 65535.0 - 0.5);
        amplitude *= 0.7;
    }
    return h;
}

class StreamedLandDraw : public StreamedLandTest {
protected:
    // 1025² samples 10 m apart, with overviews, east of the given easting.
    std::string WriteLand(const std::string& name, double easting) {
        stream_test::Raster raster;
        raster.width = raster.height = 1025;
        raster.value = Rough;
        raster.geoTransform = {easting, 10, 0, 5000000, 0, -10};
        raster.overviews = {2, 4, 8, 16, 32, 64};
        raster.block = 256;
        return stream_test::WriteRaster(scratch.Path(name), raster);
    }

    static int ClearPixels(const std::vector<Rgba>& frame) {
        return int(std::count_if(frame.begin(), frame.end(), [](Rgba p) { return SameColor(p, kMagenta, 2); }));
    }

    // The largest mean absolute colour difference over 16 x 16 blocks: a
    // pop is local, a camera step changes the whole picture alike.
    static double LargestLocalChange(const std::vector<Rgba>& a, const std::vector<Rgba>& b) {
        constexpr int kBlock = 16;
        double largest = 0;
        for (int by = 0; by < kViewSize; by += kBlock)
            for (int bx = 0; bx < kViewSize; bx += kBlock) {
                double sum = 0;
                for (int y = by; y < by + kBlock; ++y)
                    for (int x = bx; x < bx + kBlock; ++x) {
                        const Rgba p = a[y * kViewSize + x], q = b[y * kViewSize + x];
                        sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
                    }
                largest = std::max(largest, sum / (3.0 * kBlock * kBlock));
            }
        return largest;
    }

    static int Differing(const std::vector<Rgba>& a, const std::vector<Rgba>& b) {
        int n = 0;
        for (size_t i = 0; i < a.size(); ++i) n += !SameColor(a[i], b[i], 8);
        return n;
    }
};

TEST_F(StreamedLandDraw, NoGapShowsTheClearColourWhileNodesArriveAndTheCameraFlies) {
    OpenLand(WriteLand("rough.tif", 500000));
    MainCamera().SetProjection(kViewSize, kViewSize, 45, 0.5f, 5000);
    // Looking 30 degrees down with a 45 degree opening: every pixel is ground.
    int frames = 0, worst = 0;
    for (int step = 0; step < 120; ++step) {
        const float t = step / 119.0f;
        Place(-2500 + 5000 * t, 40 + 200 * t, -3000 + 4000 * t, 30);
        MainCamera().Rotate(step * 3.0f, 0, 1, 0, true);
        DrawFrame();
        worst = std::max(worst, ClearPixels(ReadFrame()));
        ++frames;
        // The readers get the cores a moment, as a frame's own time would give them.
        if (terrain->LandStats().pendingReads > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(worst, 0) << "a crack or a hole showed the clear colour in some of " << frames << " frames";
    EXPECT_GT(terrain->LandStats().residentNodes, 20) << "the flight loaded detail";
}

TEST_F(StreamedLandDraw, TheTrianglesDrawnStayWithinTheBudgetOverARoughFlight) {
    LandOptions options = stream_test::LandAt(WriteLand("rough.tif", 500000));
    // The small test window holds few pixels: the budgets are the default's
    // two and four times, above the nodes kept near the camera whatever the
    // budget (about 80 here, as in a window of 1024x768).
    for (const double perPixel : {4 * kDefaultTrianglesPerPixel, 2 * kDefaultTrianglesPerPixel}) {
        options.trianglesPerPixel = perPixel;
        OpenLand(options);
        terrain->Controls().landPixelError = 0.5f;  // finer than the budget allows
        const double budget = perPixel * kViewSize * kViewSize;
        int most = 0, coarserThanAsked = 0;
        for (int step = 0; step < 40; ++step) {
            const float t = step / 39.0f;
            Place(-4000 + 8000 * t, 30 + 300 * t, -4000 + 6000 * t, 20);
            DrawUntilAtRest();
            // The draw pass's own count, less the sky's two.
            const int triangles = DrawFrame() - 2;
            most = std::max(most, triangles);
            EXPECT_LE(triangles, budget) << "step " << step;
            EXPECT_EQ(triangles, terrain->LandStats().triangles);
            coarserThanAsked += terrain->LandStats().pixelError > terrain->Controls().landPixelError;
        }
        std::printf("%.1f triangles per pixel: at most %d of %.0f; the budget set the error in %d of 40 frames\n",
                    perPixel, most, budget, coarserThanAsked);
        EXPECT_GT(coarserThanAsked, 10) << "the rough land asks for more than the budget";
    }
}

// The error the budget sets is a matter of the view and the land: land
// opened afresh and flown to the same view twice is drawn at the same error,
// in the same picture.
TEST_F(StreamedLandDraw, TheSameViewGivesTheSameErrorAndPictureTwice) {
    LandOptions options = stream_test::LandAt(WriteLand("rough.tif", 500000));
    options.trianglesPerPixel = 1.0;
    auto flyToView = [&] {
        OpenLand(options);
        terrain->Controls().landPixelError = 0.5f;  // finer than the budget allows
        // Heights above the sea, not above the ground: the ground under the
        // camera depends on what is loaded.
        for (const float x : {2500.0f, 1000.0f, -1500.0f}) {
            MainCamera().Init(x, kWaterLevel + 1000, -4500);
            MainCamera().Rotate(22, 1, 0, 0, false);
            DrawUntilAtRest();
        }
        DrawFrame();
        return std::make_pair(terrain->LandStats().pixelError, ReadFrame());
    };
    const auto first = flyToView();
    const auto again = flyToView();
    EXPECT_GT(first.first, terrain->Controls().landPixelError) << "the budget sets the error here";
    EXPECT_EQ(again.first, first.first);
    EXPECT_LT(ClearPixels(first.second), kViewSize * kViewSize / 4) << "the view sees mostly ground";
    int differing = 0;
    for (size_t i = 0; i < first.second.size(); ++i) differing += !SameColor(first.second[i], again.second[i], 0);
    EXPECT_EQ(differing, 0) << "pixels of the same view differ";
}

TEST_F(StreamedLandDraw, ALevelChangeChangesThePictureNoMoreThanAnyOtherStep) {
    OpenLand(WriteLand("rough.tif", 500000));
    // A coarse error puts several level boundaries in the small test view.
    terrain->Controls().landPixelError = 40;
    std::vector<Rgba> previous;
    std::vector<NodeKey> previousNodes;
    int switching = 0;
    double worstSwitch = 0, worstPlain = 0;
    // Heights above the sea, not above the ground: the ground under the
    // camera depends on what is loaded.
    for (int step = 0; step <= 120; ++step) {
        MainCamera().Init(0, kWaterLevel + 800 + 2.0f * step, -2000 + 3.0f * step);
        MainCamera().Rotate(30, 1, 0, 0, false);
        DrawUntilAtRest();
        DrawFrame();
        const std::vector<Rgba> frame = ReadFrame();
        std::vector<NodeKey> nodes;
        for (const DrawnNode& drawn : Streamed().Selected().drawn) nodes.push_back(drawn.key);
        if (!previous.empty()) {
            const double changed = LargestLocalChange(previous, frame);
            if (nodes != previousNodes) {
                ++switching;
                worstSwitch = std::max(worstSwitch, changed);
            } else {
                worstPlain = std::max(worstPlain, changed);
            }
        }
        previous = frame;
        previousNodes = nodes;
    }
    std::printf("%d of 120 steps changed levels; largest change %.3f there, %.3f elsewhere\n", switching, worstSwitch,
                worstPlain);
    ASSERT_GT(switching, 3) << "the climb crosses level boundaries";
    ASSERT_GT(worstPlain, 0);
    EXPECT_LE(worstSwitch, worstPlain * 1.5) << "a change of level jumps";
}

TEST_F(StreamedLandDraw, LandFarFromItsOriginLooksTheSame) {
    std::vector<Rgba> pictures[2];
    const double eastings[2] = {500000, 1500000};
    for (int i = 0; i < 2; ++i) {
        OpenLand(WriteLand("land" + std::to_string(i) + ".tif", eastings[i]));
        Place(1234.5f, 60, -2345.25f, 30);
        DrawUntilAtRest();
        DrawFrame();
        pictures[i] = ReadFrame();
    }
    EXPECT_EQ(Differing(pictures[0], pictures[1]), 0);
    EXPECT_EQ(ClearPixels(pictures[0]), 0);
}

// Sea on the water plane (0 m) and just under it, across land as wide as
// the viewer's deepest view: the water covers every pixel of it, near and
// at the far plane, low over it and high above, at the depth range the
// viewer gives such land (far 1.5 times across, near 1e-5 of that).
TEST_F(StreamedLandDraw, TheWaterCoversTheSeaOnItsPlaneAtEveryDistance) {
    stream_test::Raster raster;
    raster.width = raster.height = 257;
    raster.value = [](int column, int) { return -0.02 * (column % 64); };
    raster.geoTransform = {500000, 1000, 0, 5000000, 0, -1000};  // 256 km across
    raster.overviews = {2, 4, 8};
    OpenLand(WriteRaster(scratch.Path("sea.tif"), raster));
    const float far = 1.5f * 256000;
    MainCamera().SetProjection(kViewSize, kViewSize, 45, far * 1e-5f, far);
    struct View {
        float above, z, pitch;  // metres over the water, north of the centre, degrees down
    };
    const View views[] = {{2, -120000, 0.5f}, {30, -120000, 2}, {30, 0, 90}, {2000, -100000, 3}, {20000, -120000, 10}};
    for (const View& v : views) {
        const std::string what = std::to_string(v.above) + " m up, pitch " + std::to_string(v.pitch);
        MainCamera().Init(0, kWaterLevel + v.above, v.z);
        MainCamera().Rotate(v.pitch, 1, 0, 0, false);
        terrain->Controls().drawWater = false;
        DrawUntilAtRest();
        const std::vector<Rgba> floor = ReadFrame();
        terrain->Controls().drawWater = true;
        DrawFrame(true, kLongestFrameSeconds);
        const std::vector<Rgba> wet = ReadFrame();
        int seaPixels = 0, showing = 0;
        for (size_t i = 0; i < floor.size(); ++i) {
            if (SameColor(floor[i], kMagenta, 2)) continue;  // no land there
            ++seaPixels;
            showing += SameColor(wet[i], floor[i], 2);
        }
        EXPECT_GT(seaPixels, kViewSize * kViewSize / 4) << what;
        EXPECT_EQ(showing, 0) << what;
    }
}

// A node's surface has at least a texel per pixel where it is nearest the
// camera, unless it holds all the image has, and fewer than two more than
// it needs (a power of two), unless it is the least surface there is.
// Measure: texels along a node's side over the pixels its side spans seen
// face on at its nearest point (its span times the pixels per unit of
// tangent over the distance), at rest over land with an image four times
// finer than its heights.
TEST_F(StreamedLandDraw, ASurfaceHasAboutATexelPerPixelWhereItsNodeIsNearest) {
    const std::string land = WriteLand("rough.tif", 500000);
    stream_test::Raster image;
    image.width = image.height = 4097;
    image.type = GDT_Byte;
    image.value = [](int c, int r) { return double((uint32_t(c) * 73856093u ^ uint32_t(r) * 19349663u) >> 24); };
    image.geoTransform = {500000, 2.5, 0, 5000000, 0, -2.5};
    image.overviews = {2, 4, 8, 16, 32};
    image.block = 256;
    LandOptions options = stream_test::LandAt(land);
    options.imagePath = stream_test::WriteRaster(scratch.Path("image.tif"), image);
    OpenLand(options);
    Place(-1000, 40, 1000, 20);
    DrawUntilAtRest();
    const StreamedLand& current = Streamed();
    ASSERT_EQ(current.TextureShrink(), 0) << "the default budget holds the view";
    const ViewFrustum& view = MainCamera().Frustum();
    const double pixelsPerTangent = 0.5 * kViewSize / view.tanV;
    const Vector3 eye = view.Position();
    const LandLayout& layout = current.Layout();
    int chosen = 0, finest = 0;
    for (const DrawnNode& drawn : current.Selected().drawn) {
        const LoadedNode& node = current.Nodes().At(drawn.key);
        const NodeBox box = BoxOf(layout, drawn.key, node.bounds);
        const double dx = std::max({box.west - eye.x, 0.0, eye.x - box.east});
        const double dz = std::max({box.south - eye.z, 0.0, eye.z - box.north});
        const double dy = std::max({double(box.lowest) - eye.y, 0.0, eye.y - double(box.highest)});
        const double pixels = layout.NodeSamples(drawn.key.level) * layout.spacingX * pixelsPerTangent /
                              std::sqrt(dx * dx + dy * dy + dz * dz);
        const double texelsPerPixel = (node.textureSide - 1) / pixels;
        const std::string what = "level " + std::to_string(drawn.key.level) + ", " + std::to_string(node.textureSide) +
                                 " texels over " + std::to_string(pixels) + " pixels";
        if (node.textureSide > kNodeSide) {
            EXPECT_LT(texelsPerPixel, 2.0) << what;
        }
        if (node.textureSide == NodeTextureSide(current.Source(), drawn.key.level)) {
            ++finest;
            continue;
        }
        ++chosen;
        EXPECT_GE(texelsPerPixel, 1.0) << what;
    }
    EXPECT_GT(chosen, 5) << "nodes whose texels the screen chose";
    EXPECT_GT(finest, 5) << "nodes near enough to hold all the image has";
}

TEST_F(StreamedLandDraw, HeightsAreTheSourcesBilinearSampleWhereFullDetailIsLoaded) {
    OpenLand(WriteLand("rough.tif", 500000));
    Place(-800, 20, 600, 60);
    DrawUntilAtRest();
    const LandLayout& layout = Streamed().Layout();
    for (const auto& [dx, dz] : {std::pair{0.0, 0.0}, {3.7, -2.2}, {-12.5, 7.25}, {21.0, 0.5}}) {
        const double x = -800 + dx, z = 600 + dz;
        // Pixel centres are samples: column c lies at WorldX(c + 0.5)... the layout says where.
        const double column = layout.ColumnAt(x), row = layout.RowAt(z);
        const int c = int(std::floor(column)), r = int(std::floor(row));
        const double fc = column - c, fr = row - r;
        const double metres = (Rough(c, r) * (1 - fc) + Rough(c + 1, r) * fc) * (1 - fr) +
                              (Rough(c, r + 1) * (1 - fc) + Rough(c + 1, r + 1) * fc) * fr;
        // Land above the sea, in true proportion: metres above the water plane.
        EXPECT_NEAR(terrain->HeightAt(float(x), float(z), 0), kWaterLevel + metres, 1e-3) << x << ", " << z;
    }
}

TEST_F(StreamedLandDraw, TheCacheGivesBackWhatTheViewNoLongerNeeds) {
    const size_t budget = 150 * LoadedNodeBytes(kNodeSide);
    LandOptions options = stream_test::LandAt(WriteLand("rough.tif", 500000));
    options.trianglesPerPixel = 4;  // room in the small window for the fine error
    OpenLand(options, budget);
    terrain->Controls().landPixelError = 0.5f;
    int uploads = 0;
    for (const auto& [x, z] :
         {std::pair{-3000.0f, -3000.0f}, {3000.0f, -3000.0f}, {3000.0f, 3000.0f}, {-3000.0f, 3000.0f}, {0.0f, 0.0f}}) {
        Place(x, 30, z, 45);
        uploads += DrawUntilAtRest();
        EXPECT_LE(terrain->LandStats().residentBytes, budget) << "at rest over " << x << ", " << z;
    }
    EXPECT_GT(size_t(uploads) * LoadedNodeBytes(kNodeSide), budget) << "the flight loaded more than the cache holds";
}

TEST_F(StreamedLandDraw, ABlockThatFailsToReadIsSaidOnceAndTheLandStaysCoarser) {
    const std::string path = WriteLand("rough.tif", 500000);
    OpenLand(path);
    // The file loses its second half after the land opened: blocks read
    // from now on may fail.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
    ResetConsoleLog();
    int frames = 0;
    for (int step = 0; step < 30; ++step) {
        Place(-2000 + 120.0f * step, 40, -2000 + 100.0f * step, 30);
        DrawUntilAtRest();
        EXPECT_EQ(ClearPixels(ReadFrame()), 0) << "step " << step;
        ++frames;
    }
    std::istringstream log(ConsoleLog());
    std::multiset<std::string> errors;
    for (std::string line; std::getline(log, line);)
        if (line.rfind("ERROR: ", 0) == 0) errors.insert(line);
    EXPECT_FALSE(errors.empty()) << "nothing was said of the lost blocks";
    for (const std::string& line : errors) EXPECT_EQ(errors.count(line), 1u) << line;
    EXPECT_EQ(frames, 30);
}

TEST_F(StreamedLandDraw, AMapReplacesTheLandAndABadFileKeepsIt) {
    OpenLand(WriteLand("rough.tif", 500000));
    EXPECT_FALSE(terrain->OpenLand(stream_test::LandAt(scratch.Path("missing.tif"))));
    EXPECT_TRUE(terrain->HasLand());
    EXPECT_FALSE(terrain->FollowsLevelRules()) << "the streamed land is kept";
    terrain->Generate(64, 16, 5000);
    EXPECT_TRUE(terrain->FollowsLevelRules()) << "the map took the streamed land's place";
    EXPECT_TRUE(terrain->HasMap());
    EXPECT_TRUE(terrain->OpenLand(stream_test::LandAt(scratch.Path("rough.tif"))));
    EXPECT_FALSE(terrain->HasMap());
}

}  // namespace
