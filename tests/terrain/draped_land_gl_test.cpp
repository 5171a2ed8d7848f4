// Imagery draped over real land, as the viewer draws it: a straight-down
// picture of the land near Olinda is the Landsat scene as GDAL resamples it
// onto the ground the picture shows, the scene's coast meets the
// elevations' sea edge in it, the scene warped to degrees draws the same
// picture, and every frame of a recorded flight holds the nodes its
// selection asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <cmath>
#include <filesystem>
#include <map>
#include <tuple>

#include "app/flight_recorder.h"
#include "formats/scene.h"
#include "tests/support/real_land.h"
#include "tests/support/ssim.h"
#include "tests/terrain/streamed_land_fixture.h"

namespace {

LandOptions DrapedOlinda(const std::string& image, std::vector<int> bands) {
    LandOptions options = stream_test::LandAt(RealLand(kOlinda));
    options.imagePath = image;
    options.imageBands = std::move(bands);
    return options;
}

// The straight-down view: high above the land's south-east, where the coast
// runs through it, with a narrow opening, so that the land's relief barely
// moves what a pixel shows (the bound is worked out in the test).
constexpr float kAltitude = 30000;                  // metres above the water plane's sea level
constexpr float kCentreX = 1800, kCentreZ = -1000;  // metres east and north of the land's centre
constexpr float kHalfSpan = 3000;                   // metres from the centre to a side, at the ground

// The ground a picture of the straight-down view shows, in the coordinates
// of the elevation raster: pixel (i, j), row 0 north, is the cell
// [west + i * cellX, west + (i + 1) * cellX] x [north + (j + 1) * cellY, north + j * cellY].
struct PictureGround {
    double west, north, cellX, cellY;
    double X(double i) const { return west + i * cellX; }
    double Y(double j) const { return north + j * cellY; }
};

// The picture, top row first.
std::vector<Rgba> TopFirst(std::vector<Rgba> frame) {
    for (int y = 0; y < kViewSize / 2; ++y)
        std::swap_ranges(frame.begin() + y * kViewSize, frame.begin() + (y + 1) * kViewSize,
                         frame.begin() + (kViewSize - 1 - y) * kViewSize);
    return frame;
}

GreyPicture Grey(const std::vector<Rgba>& picture) {
    GreyPicture grey{kViewSize, kViewSize, {}};
    for (Rgba p : picture) grey.values.push_back(Luminance(p.r, p.g, p.b));
    return grey;
}

// Bands of the image as GDAL's warper resamples them (bilinear) onto the
// picture's pixels, moved `east` metres: the pixels of a picture of the
// image itself, lying where the land puts it.
std::vector<Rgba> WarpedOntoPicture(const std::string& image, const std::vector<int>& bands,
                                    const PictureGround& ground, const std::string& wkt, double east = 0) {
    Made source(GDALOpen(image.c_str(), GA_ReadOnly));
    std::vector<std::string> pick = {"-of", "VRT"};
    for (int b : bands) pick.insert(pick.end(), {"-b", std::to_string(b)});
    Made chosen = Translate("", source.get(), pick);
    Made grid(GDALCreate(GDALGetDriverByName("MEM"), "", kViewSize, kViewSize, 3, GDT_Byte, nullptr));
    double gt[6] = {ground.west + east, ground.cellX, 0, ground.north, 0, ground.cellY};
    GDALSetGeoTransform(grid.get(), gt);
    GDALSetProjection(grid.get(), wkt.c_str());
    Warp("", grid.get(), chosen.get(), {"-r", "bilinear"});
    std::vector<uint8_t> rgb(size_t(3) * kViewSize * kViewSize);
    EXPECT_EQ(GDALDatasetRasterIO(grid.get(), GF_Read, 0, 0, kViewSize, kViewSize, rgb.data(), kViewSize, kViewSize,
                                  GDT_Byte, 3, nullptr, 3, 3 * kViewSize, 1),
              CE_None);
    std::vector<Rgba> picture(size_t(kViewSize) * kViewSize);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], 255};
    return picture;
}

// A pixel of a picture, in pixels from its north-west corner.
struct PixelPoint {
    double x, y;
};

using Mask = std::vector<bool>;  // per pixel of a picture, top row first

// Reefs and surf off the beach reflect the near-infrared: the sea goes on
// past this many pixels (140 m) that are not water.
constexpr int kReefPixels = 6;

// Where the sea that reaches the picture's east side ends going west, on
// every `every`th row, and where the sea on its south side ends going
// north, on every `every`th column.
std::vector<PixelPoint> CoastOf(const Mask& sea, int every) {
    // From the side inward along (dx, dy): the far end of the sea.
    auto seaEnd = [&](int x, int y, int dx, int dy) {
        int end = -1, dry = 0;
        for (int k = 0; x >= 0 && y >= 0 && dry <= kReefPixels; ++k, x += dx, y += dy) {
            dry = sea[size_t(y) * kViewSize + x] ? 0 : dry + 1;
            if (dry == 0) end = k;
        }
        return end;
    };
    const int last = kViewSize - 1;
    std::vector<PixelPoint> coast;
    for (int y = 0; y < kViewSize; y += every) {
        const int k = seaEnd(last, y, -1, 0);
        if (k >= 0 && k < last) coast.push_back({last - k + 0.0, y + 0.5});
    }
    for (int x = 0; x < kViewSize; x += every) {
        const int k = seaEnd(x, last, 0, -1);
        if (k >= 0 && k < last) coast.push_back({x + 0.5, last - k + 0.0});
    }
    return coast;
}

// Mean over the points of `from` of the distance to the nearest point of `to`.
double MeanDistance(const std::vector<PixelPoint>& from, const std::vector<PixelPoint>& to) {
    double sum = 0;
    for (const PixelPoint& p : from) {
        double nearest = HUGE_VAL;
        for (const PixelPoint& q : to) nearest = std::min(nearest, std::hypot(p.x - q.x, p.y - q.y));
        sum += nearest;
    }
    return sum / std::max<size_t>(1, from.size());
}

// Bands 4, 3, 2 put the near-infrared in red: water absorbs it (the open
// sea about 16, land about 68 on average).
Mask WaterColoured(const std::vector<Rgba>& picture) {
    Mask water;
    for (Rgba p : picture) water.push_back(p.r < 30);
    return water;
}

// A copy of the image moved `cells` of its own cells east.
std::string MovedEast(const std::string& image, double cells, const std::string& to) {
    const Ground g = GroundOf(image);
    Made source(GDALOpen(image.c_str(), GA_ReadOnly));
    const double west = g.gt[0] + cells * g.gt[1];
    const double east = west + GDALGetRasterXSize(source.get()) * g.gt[1];
    const double south = g.gt[3] + GDALGetRasterYSize(source.get()) * g.gt[5];
    Translate(to, source.get(),
              {"-a_ullr", std::to_string(west), std::to_string(g.gt[3]), std::to_string(east), std::to_string(south)});
    return to;
}

// A dive from high above the land to low over its coast, turning east:
// each frame wants finer nodes than the one before.
FlightPath Dive() {
    FlightPath path;
    path.keys = {{0, 0, 16000, -4000, 0, -70, 0}, {1, 500, 6000, -2000, 20, -50, 0}, {2, 1500, 500, 0, 60, -20, 0}};
    return path;
}

bool KeyBefore(const NodeKey& a, const NodeKey& b) { return std::tie(a.level, a.x, a.z) < std::tie(b.level, b.x, b.z); }

std::vector<NodeKey> KeysOf(const std::vector<DrawnNode>& drawn) {
    std::vector<NodeKey> keys;
    for (const DrawnNode& d : drawn) keys.push_back(d.key);
    std::sort(keys.begin(), keys.end(), KeyBefore);
    return keys;
}

// The nodes the land's selection draws from the camera's view, at the
// land's error in effect, when every node is loaded: bounds of the nodes not
// loaded are read from the source.
std::vector<NodeKey> SelectedWithEveryNode(const StreamedLand& land) {
    NodeReader reader;
    std::string error;
    EXPECT_TRUE(reader.Open(land.Source(), error)) << error;
    std::map<NodeKey, NodeBounds, decltype(&KeyBefore)> read(&KeyBefore);
    const NodeLookup lookup = [&](const NodeKey& key) -> const NodeBounds* {
        if (const LoadedNode* loaded = land.Nodes().Find(key)) return &loaded->bounds;
        if (!read.count(key)) {
            NodeGrid grid;
            EXPECT_TRUE(reader.Read(NodeRequest(key), grid, error)) << error;
            read[key] = {grid.lowest, grid.highest, grid.detail, grid.detail, grid.centre, grid.radius};
        }
        return &read[key];
    };
    const ViewFrustum view = MainCamera().Frustum();
    const Vector3 eye = view.Position();
    Selection full;
    SelectionRules rules = land.Rules(view, land.Selected().pixelError);
    rules.triangleBudget = std::numeric_limits<double>::infinity();  // the error is the land's already
    SelectNodes(land.Layout(), rules, view, eye.x, eye.y, eye.z, lookup, full, land.Sight());
    return KeysOf(full.drawn);
}

// A recorded frame, top row first.
std::vector<Rgba> ReadRecordedFrame(const std::string& path) {
    Made png(GDALOpen(path.c_str(), GA_ReadOnly));
    EXPECT_TRUE(png) << path;
    std::vector<Rgba> picture(size_t(kViewSize) * kViewSize);
    if (!png) return picture;
    std::vector<uint8_t> rgb(3 * picture.size());
    EXPECT_EQ(GDALDatasetRasterIO(png.get(), GF_Read, 0, 0, kViewSize, kViewSize, rgb.data(), kViewSize, kViewSize,
                                  GDT_Byte, 3, nullptr, 3, 3 * kViewSize, 1),
              CE_None);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], 255};
    return picture;
}

// Pixels more than two levels apart: the window and the recorder's frame
// buffer round a few pixels one level apart.
int Differing(const std::vector<Rgba>& a, const std::vector<Rgba>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += !SameColor(a[i], b[i], 2);
    return n;
}

class DrapedLandDraw : public StreamedLandTest {
protected:
    void SetUp() override {
        StreamedLandTest::SetUp();
        if (!std::filesystem::exists(RealLand(kLandsat)))
            GTEST_SKIP() << "no real land in " << QS_REAL_LAND_DIR << " (scripts/setup.sh unpacks it)";
        GDALAllRegister();
        olinda = ReadElevations(RealLand(kOlinda));
        land = GroundOf(RealLand(kOlinda));
    }

    // The straight-down picture of the land under the image's bands, top
    // row first, drawn once the land is at rest.
    std::vector<Rgba> StraightDown(const LandOptions& options) {
        OpenLand(options);
        const float reach = kAltitude - ReferenceHeight();
        const float fieldOfView = float(std::atan(kHalfSpan / reach) * 360 / 3.141592);
        MainCamera().SetProjection(kViewSize, kViewSize, fieldOfView, 1000, 2 * kAltitude);
        LookDown(kCentreX, kAltitude, kCentreZ);
        DrawUntilAtRest();
        DrawFrame();
        return TopFirst(ReadFrame());
    }

    // The world height halfway between the land's lowest and highest
    // elevations: the plane on which the picture's ground is measured.
    float ReferenceHeight() const {
        const auto [low, high] = std::minmax_element(olinda.metres.begin(), olinda.metres.end());
        return 0.5f * (LandHeight(*low, 1) + LandHeight(*high, 1));
    }

    // Where the camera's pixels meet the reference plane, in the
    // elevation raster's coordinates (its sample c lies at the centre of its
    // cell c; the layout puts sample c at WorldX(c)).
    PictureGround GroundInView() const {
        const Camera& camera = MainCamera();
        const double reach = double(kAltitude) - ReferenceHeight();
        const double halfX = reach * camera.tanH, halfZ = reach * camera.tanV;
        const LandLayout& layout = Streamed().Layout();
        const double west = land.gt[0] + (layout.ColumnAt(kCentreX - halfX) + 0.5) * land.gt[1];
        const double east = land.gt[0] + (layout.ColumnAt(kCentreX + halfX) + 0.5) * land.gt[1];
        const double north = land.gt[3] + (layout.RowAt(kCentreZ + halfZ) + 0.5) * land.gt[5];
        const double south = land.gt[3] + (layout.RowAt(kCentreZ - halfZ) + 0.5) * land.gt[5];
        return {west, north, (east - west) / kViewSize, (south - north) / kViewSize};
    }

    // How far (metres) the relief can move a point of the picture from where
    // the reference plane puts it: a point h above the plane, seen p from the
    // nadir at the plane, lies p h / (altitude - plane) nearer the nadir.
    double LargestParallax() const {
        const auto [low, high] = std::minmax_element(olinda.metres.begin(), olinda.metres.end());
        const double relief = 0.5 * (LandHeight(*high, 1) - LandHeight(*low, 1));
        const double corner = std::sqrt(2.0) * kHalfSpan;
        return corner * relief / (double(kAltitude) - ReferenceHeight());
    }

    // Pixels whose ground is sea in the elevations as the land's surface
    // shows it: the bilinear elevation at the pixel's centre is 0 or below.
    Mask SeaInElevations(const PictureGround& ground) const {
        Mask sea;
        for (int j = 0; j < kViewSize; ++j)
            for (int i = 0; i < kViewSize; ++i) {
                const double column = (ground.X(i + 0.5) - land.gt[0]) / land.gt[1] - 0.5;
                const double row = (ground.Y(j + 0.5) - land.gt[3]) / land.gt[5] - 0.5;
                sea.push_back(IsSea(Bilinear(column, row)));
            }
        return sea;
    }

    float Bilinear(double column, double row) const {
        const int c = std::clamp(int(std::floor(column)), 0, olinda.width - 2);
        const int r = std::clamp(int(std::floor(row)), 0, olinda.height - 2);
        const double fc = std::clamp(column - c, 0.0, 1.0), fr = std::clamp(row - r, 0.0, 1.0);
        const double north = olinda.At(c, r) * (1 - fc) + olinda.At(c + 1, r) * fc;
        const double south = olinda.At(c, r + 1) * (1 - fc) + olinda.At(c + 1, r + 1) * fc;
        return float(north * (1 - fr) + south * fr);
    }

    Elevations olinda;
    Ground land{};
};

// Measure: the structural similarity (8 x 8 windows every 4 pixels, on
// luminance) of the drawn picture and of GDAL's bilinear warp of bands
// 3, 2, 1 onto the ground the picture shows, against the same warp moved
// two Landsat cells (57 m, 2.4 pixels) east (measured here: 0.991 in place,
// 0.596 moved; moved 15 m, about half a cell, north or east: 0.94). The
// relief moves no point more than 6.3 m, a fifth of a cell.
TEST_F(DrapedLandDraw, AStraightDownPictureIsTheImageWhereTheLandLies) {
    const std::vector<Rgba> drawn = StraightDown(DrapedOlinda(RealLand(kLandsat), {3, 2, 1}));
    const PictureGround ground = GroundInView();
    EXPECT_LT(LargestParallax(), kLandsatCell / 3) << "the relief moves the picture too much to compare";
    const std::vector<Rgba> image = WarpedOntoPicture(RealLand(kLandsat), {3, 2, 1}, ground, land.wkt);
    const std::vector<Rgba> moved =
        WarpedOntoPicture(RealLand(kLandsat), {3, 2, 1}, ground, land.wkt, 2 * kLandsatCell);
    const double placed = MeanSsim(Grey(drawn), Grey(image)), shifted = MeanSsim(Grey(drawn), Grey(moved));
    std::printf("structural similarity %.3f in place, %.3f moved; parallax at most %.1f m\n", placed, shifted,
                LargestParallax());
    EXPECT_GT(placed, 0.95);
    EXPECT_LT(shifted, 0.8);
}

// Measure: in the straight-down picture under bands 4, 3, 2, where the sea
// reaching the picture's east and south sides ends (on every 8th row and
// column) against the same in the elevations (every row and column): the
// mean distance from each edge's points to the other's nearest, in metres
// (measured here: 0.0 from the picture's coast, 0.0 from the elevations').
TEST_F(DrapedLandDraw, TheImagesCoastMeetsTheElevationsSeaEdge) {
    const std::vector<Rgba> drawn = StraightDown(DrapedOlinda(RealLand(kLandsat), {4, 3, 2}));
    const PictureGround ground = GroundInView();
    const Mask water = WaterColoured(drawn), sea = SeaInElevations(ground);
    const std::vector<PixelPoint> imageCoast = CoastOf(water, 8), elevationCoast = CoastOf(sea, 8);
    ASSERT_GT(imageCoast.size(), 20u);
    ASSERT_GT(elevationCoast.size(), 20u);
    const double metres = ground.cellX;
    const double fromImage = MeanDistance(imageCoast, CoastOf(sea, 1)) * metres;
    const double fromElevations = MeanDistance(elevationCoast, CoastOf(water, 1)) * metres;
    std::printf("coasts apart: %.1f m from the picture's, %.1f m from the elevations' (%zu and %zu points)\n",
                fromImage, fromElevations, imageCoast.size(), elevationCoast.size());
    EXPECT_LT(fromImage, 3 * kLandsatCell);
    EXPECT_LT(fromElevations, 3 * kLandsatCell);

    // The control: the picture's coast moved three elevation cells east.
    std::vector<PixelPoint> moved = imageCoast;
    for (PixelPoint& p : moved) p.x += 3 * land.gt[1] / metres;
    const double fromMoved = MeanDistance(moved, CoastOf(sea, 1)) * metres;
    std::printf("moved three elevation cells east: %.1f m\n", fromMoved);
    EXPECT_GT(fromMoved, 2 * fromImage);
}

// Measure: the structural similarity of the straight-down pictures under
// Landsat in its own UTM zone and under a copy GDAL warped to WGS 84
// degrees (bilinear, with an alpha band), against the same with the copy
// moved two of its cells east (measured here: 0.991, and 0.645 moved).
TEST_F(DrapedLandDraw, AnImageInDegreesDrawsTheSamePicture) {
    const std::vector<Rgba> utm = StraightDown(DrapedOlinda(RealLand(kLandsat), {3, 2, 1}));
    const std::string degrees = scratch.Path("degrees.tif");
    {
        Made image(GDALOpen(RealLand(kLandsat).c_str(), GA_ReadOnly));
        Warp(degrees, nullptr, image.get(), {"-t_srs", "EPSG:4326", "-r", "bilinear", "-dstalpha"});
    }
    const std::vector<Rgba> warped = StraightDown(DrapedOlinda(degrees, {3, 2, 1}));
    const std::string movedPath = MovedEast(degrees, 2, scratch.Path("moved.tif"));
    const std::vector<Rgba> moved = StraightDown(DrapedOlinda(movedPath, {3, 2, 1}));
    const double same = MeanSsim(Grey(utm), Grey(warped)), shifted = MeanSsim(Grey(utm), Grey(moved));
    std::printf("structural similarity %.3f in degrees, %.3f moved\n", same, shifted);
    EXPECT_GT(same, 0.95);
    EXPECT_LT(shifted, 0.8);
}

// The recorder records each frame of a dive alone, over the land as
// the frames before left it, so that the land's last frame is the frame
// recorded. That frame wants no node, holds none still blending in from its
// parent, draws the nodes the selection draws when every node is loaded,
// and is the picture the view shows once no read is under way.
TEST_F(DrapedLandDraw, EveryRecordedFrameHoldsTheNodesItsSelectionAskedFor) {
    OpenLand(DrapedOlinda(RealLand(kLandsat), {3, 2, 1}));
    // The recorder's opening: the window's projection it restores is the
    // same. The near plane keeps the depth fine enough that the window and
    // the recorder's frame buffer settle the same pixels alike.
    MainCamera().SetProjection(kViewSize, kViewSize, kStartFieldOfView, 50, 40000);
    RecordOptions options;
    options.folder = scratch.Path("flight");
    options.fps = 4;
    options.width = options.height = kViewSize;
    std::string error;
    ASSERT_TRUE(PrepareRecordFolder(options.folder, error)) << error;
    const FlightPath flight = Dive();
    const int frames = FlightFrameCount(flight, options.fps);
    int coarser = 0;
    for (int frame = 0; frame < frames; ++frame) {
        CameraKey pose = SampleFlightPath(flight, double(frame) / options.fps);
        pose.time = 0;
        ASSERT_EQ(RecordFlight(FlightPath{{pose}}, options), 0);
        const StreamedLand& land = Streamed();
        const Selection& selected = land.Selected();
        EXPECT_TRUE(selected.wanted.empty()) << "frame " << frame << " wants " << selected.wanted.size();
        for (const DrawnNode& drawn : selected.drawn)
            EXPECT_EQ(land.Nodes().At(drawn.key).arrival, 0) << "frame " << frame << " blends a node in";
        const std::vector<NodeKey> held = KeysOf(selected.drawn), full = SelectedWithEveryNode(land);
        EXPECT_EQ(held.size(), full.size()) << "frame " << frame;
        coarser += held != full;
        const std::vector<Rgba> recorded = ReadRecordedFrame(FramePath(options.folder, 0));
        DrawUntilAtRest();
        DrawFrame();
        const std::vector<Rgba> now = TopFirst(ReadFrame());
        EXPECT_EQ(Differing(recorded, now), 0) << "frame " << frame;
    }
    EXPECT_EQ(coarser, 0) << "of " << frames << " frames";
}

}  // namespace
