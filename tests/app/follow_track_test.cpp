// A flight along a track: its height above the ground, its speed, and a
// heading that looks along the way and turns through bends smoothly.
#include "app/follow_track.h"

#include <gtest/gtest.h>

#include <cmath>

#include <gdal.h>
#include <ogr_srs_api.h>

#include "app/command_line.h"
#include "stream/earth_placement.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Ground height that varies between 20 and 80 m (50 ± 20 ± 10), passed to PathAlongTrack as the
// terrain.
double Rolling(double x, double z) { return 50 + 20 * std::sin(x / 200) + 10 * std::cos(z / 150); }

// 300 m north, a quarter turn of radius 200 m to the east, 300 m east.
std::vector<TrackPoint> Bend() {
    std::vector<TrackPoint> track;
    // TrackPoint is {x, z}: 31 points every 10 m from z = 0 to 300.
    for (int i = 0; i <= 30; ++i) track.push_back({0, 10.0 * i});
    for (int i = 1; i <= 40; ++i) {
        // The arc angle runs from π/80 to π/2 around the centre (200, 300), ending at (200, 500).
        const double a = i * kPi / 80;
        track.push_back({200 - 200 * std::cos(a), 300 + 200 * std::sin(a)});
    }
    for (int i = 1; i <= 30; ++i) track.push_back({200 + 10.0 * i, 500});
    return track;
}

// Sums straight segments, so the arc counts as its chords, slightly under 100π. The whole track is
// about 300 + 314 + 300 m.
double Length(const std::vector<TrackPoint>& t) {
    double length = 0;
    for (size_t i = 1; i < t.size(); ++i) length += std::hypot(t[i].x - t[i - 1].x, t[i].z - t[i - 1].z);
    return length;
}

TEST(FollowTrack, KeepsItsHeightAboveTheGroundAtItsSpeedTurningSmoothly) {
    for (const double height : {30.0, 120.0}) {
        FollowOptions options;
        options.track = "bend.gpx";
        options.height = height;
        FlightPath path;
        std::string error;
        ASSERT_TRUE(PathAlongTrack(Bend(), Rolling, options, path, error)) << error;
        // Duration is length divided by speed in m/s (km/h / 3.6), within 1%.
        EXPECT_NEAR(FlightDuration(path), Length(Bend()) / (kDefaultFollowSpeed / 3.6), 0.01 * FlightDuration(path));
        double previousHeading = SampleFlightPath(path, 0).heading;
        for (double t = 0; t <= FlightDuration(path); t += 0.25) {
            const CameraKey pose = SampleFlightPath(path, t);
            EXPECT_NEAR(pose.y - Rolling(pose.x, pose.z), height, 1.0) << "at " << t << " s";
            EXPECT_LT(pose.pitch, 0) << "looking down the way at " << t << " s";
            // Headings here stay between 0 and 90, so a plain difference works without wrapping.
            EXPECT_LT(std::abs(pose.heading - previousHeading), 3.0) << "a jump of a turn at " << t << " s";
            previousHeading = pose.heading;
        }
        // Heading 0 is north (+z) and 90 is east (+x).
        EXPECT_NEAR(SampleFlightPath(path, 2).heading, 0, 1) << "north along the first straight";
        EXPECT_NEAR(SampleFlightPath(path, FlightDuration(path) - 2).heading, 90, 1) << "east along the last";
        // Through the bend the camera heads ahead of the track's own direction.
        const CameraKey middle = SampleFlightPath(path, (300 + 100 * kPi / 2) / (kDefaultFollowSpeed / 3.6));
        EXPECT_GT(middle.heading, 45);
        EXPECT_LT(middle.heading, 70);
    }
}

TEST(FollowTrack, FasterIsShorterAndATinyTrackIsRefused) {
    FollowOptions fast;
    fast.speed = 120;
    FlightPath path;
    std::string error;
    ASSERT_TRUE(PathAlongTrack(Bend(), Rolling, fast, path, error)) << error;
    EXPECT_NEAR(FlightDuration(path), Length(Bend()) / (120 / 3.6), 0.01 * FlightDuration(path));
    FollowOptions tiny;
    tiny.track = "tiny.gpx";
    // 5 m of track, and the repeated point adds 0 m, so this falls under the 10 m minimum. The
    // error names options.track.
    EXPECT_FALSE(PathAlongTrack({{0, 0}, {3, 4}, {3, 4}}, Rolling, tiny, path, error));
    EXPECT_EQ(error, "the track tiny.gpx is shorter than 10 m");
}

// Hills of 200² samples 30 m apart in UTM zone 32 north, and a track over
// them in degrees.
TEST(FollowTrack, AlongATrackOverLandItKeepsItsHeightAboveThatLand) {
    TempDir dir("follow");
    const std::string land = dir.Path("hills.tif");
    {
        GDALAllRegister();
        GDALDatasetH file = GDALCreate(GDALGetDriverByName("GTiff"), land.c_str(), 200, 200, 1, GDT_Float32, nullptr);
        ASSERT_NE(file, nullptr);
        // North-up: origin at 500000 E, 5500000 N, with 30 m steps east per column and 30 m south
        // per row, covering 6 km × 6 km.
        double gt[6] = {500000, 30, 0, 5500000, 0, -30};
        GDALSetGeoTransform(file, gt);
        OGRSpatialReferenceH utm = OSRNewSpatialReference(nullptr);
        // EPSG 32632 is WGS 84 / UTM zone 32N.
        OSRImportFromEPSG(utm, 32632);
        GDALSetSpatialRef(file, utm);
        OSRDestroySpatialReference(utm);
        std::vector<float> heights(200 * 200);
        for (int r = 0; r < 200; ++r)
            for (int c = 0; c < 200; ++c)
                heights[size_t(r) * 200 + c] = float(100 + 40 * std::sin(c / 15.0) * std::cos(r / 20.0));
        ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(file, 1), GF_Write, 0, 0, 200, 200, heights.data(), 200, 200,
                               GDT_Float32, 0, 0),
                  CE_None);
        GDALClose(file);
    }
    // From near the south-west corner to near the north-east one (in metres 500300, 5494300 to 505700, 5499700).
    const std::string track = dir.Write("track.geojson", std::string(R"({"type":"FeatureCollection","features":[
        {"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":
        [[9.0042,49.6013],[9.0415,49.6256],[9.0790,49.6498]]}}]})"));
    LandOptions options;
    options.path = land;
    FollowOptions follow;
    follow.track = track;
    FlightPath path;
    std::string error;
    // On the globe the flight is made on the Earth: each pose, taken back to
    // the raster's samples, lies over the land at the height asked above it.
    ASSERT_TRUE(FollowPath(options, follow, path, error)) << error;
    LandSource source;
    ASSERT_TRUE(OpenLandSource(options, source, error)) << error;
    ASSERT_TRUE(source.onGlobe);
    ASSERT_TRUE(path.geodetic);
    const GroundHeight ground = LandGround(source);
    EarthPlacement earth;
    ASSERT_TRUE(earth.Open(source.placeName, error)) << error;
    for (double t = 0; t <= FlightDuration(path); t += 5) {
        const CameraKey pose = SampleFlightPath(path, t);
        double column, row;
        // Converts latitude and longitude to fractional raster column and row.
        ASSERT_TRUE(earth.ToSample({pose.x, pose.y, 0}, column, row));
        // The pose must be strictly inside the 200 samples, keeping one sample of margin.
        EXPECT_TRUE(column > 0 && column < 199 && row > 0 && row < 199) << "over the land at " << t << " s";
        // The sample position is converted to the land's world x and z, where LandGround gives the
        // ground height.
        const double x = source.layout.WorldX(column), z = source.layout.WorldZ(row);
        EXPECT_NEAR(pose.z - ground(x, z), kDefaultFollowHeight, 2) << "at " << t << " s";
    }
    // Flat, in the land's own metres.
    options.flat = true;
    ASSERT_TRUE(FollowPath(options, follow, path, error)) << error;
    ASSERT_FALSE(path.geodetic);
    ASSERT_GT(FlightDuration(path), 100) << "about 6 km at 60 km/h";
    for (double t = 0; t <= FlightDuration(path); t += 0.5) {
        const CameraKey pose = SampleFlightPath(path, t);
        // The flat path stays within 3000 m on each axis, half the raster's 6 km width.
        EXPECT_LT(std::abs(pose.x), 3000) << "over the land";
        EXPECT_LT(std::abs(pose.z), 3000) << "over the land";
        EXPECT_NEAR(pose.y - ground(pose.x, pose.z), kDefaultFollowHeight, 2) << "at " << t << " s";
    }
    // Heights run from 60 to 140, so any value above 50 comes from this land.
    EXPECT_GT(ground(0, 0), 50) << "the ground is the land's, not the water's";
    const CameraKey start = SampleFlightPath(path, 0);
    EXPECT_LT(start.x, -1000) << "the track starts in the west";
    EXPECT_LT(start.z, -1000) << "and in the south";
    // Between 30° and 70°: heading north-east, toward the track's far end.
    EXPECT_GT(start.heading, 30);
    EXPECT_LT(start.heading, 70);
}

// The command line's answer: "" when it parses and its options go together.
std::string Answer(std::vector<const char*> arguments, ViewerOptions& options) {
    // argv[0] is the program name, so the real options start at index 1.
    arguments.insert(arguments.begin(), "quadscape");
    std::string error;
    // && short-circuits, so CheckRecordOptions runs only after a successful parse.
    if (ParseViewerArguments(int(arguments.size()), arguments.data(), options, error) &&
        CheckRecordOptions(options, error))
        return "";
    return error;
}

TEST(FollowTrack, OptionsOnTheCommandLine) {
    struct Case {
        std::vector<const char*> arguments;
        std::string answer;
    };
    const Case cases[] = {
        {{"l.tif", "--follow", "t.gpx"}, ""},
        {{"l.tif", "--follow", "t.gpx", "--follow-height", "80", "--follow-speed", "20", "--record", "out"}, ""},
        {{"l.tif", "--follow", "t.gpx", "--record", "out", "--fps", "10", "--size", "320x240"}, ""},
        {{"--follow", "t.gpx"}, "--follow needs a land FILE"},
        {{"l.tif", "--follow"}, "--follow needs a track: a file of lines"},
        {{"l.tif", "--follow", "t.gpx", "--record", "out", "--path", "f.txt"},
         "--follow and --path are two flights: give one"},
        {{"l.tif", "--follow", "t.gpx", "--fps", "10"}, "--path, --fps and --size go with --record DIR"},
        {{"l.tif", "--follow-height", "80"}, "--follow-height and --follow-speed go with --follow TRACK"},
        {{"l.tif", "--follow", "t", "--follow-height", "0"},
         "--follow-height needs metres above the ground, above 0 and at most 100000"},
        {{"l.tif", "--follow", "t", "--follow-speed", "fast"}, "--follow-speed needs km/h above 0 and at most 100000"},
    };
    for (const Case& c : cases) {
        ViewerOptions options;
        // Every case has at least two arguments, so c.arguments[1] is in range.
        EXPECT_EQ(Answer(c.arguments, options), c.answer) << c.arguments.size() << " arguments, " << c.arguments[1];
    }
    ViewerOptions options;
    // The ":tracks" suffix stays part of the track text.
    ASSERT_EQ(Answer({"l.tif", "--follow", "t.gpx:tracks", "--follow-height", "80", "--follow-speed", "20"}, options),
              "");
    EXPECT_EQ(options.follow.track, "t.gpx:tracks");
    EXPECT_EQ(options.follow.height, 80);
    EXPECT_EQ(options.follow.speed, 20);
}

}  // namespace
