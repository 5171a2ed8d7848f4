/*
 * Tests how flight paths are read, sampled and turned into camera matrices. Text goes through
 * ParseFlightPath, or ReadFlightPath for a file, into a FlightPath of keyframes, or into an error
 * string of the form "file:line: reason". SampleFlightPath then gives the pose at any time, and
 * FlightFrameCount gives the number of frames at a rate. CameraWorldOfPose and PoseOfCameraWorld
 * convert a pose to a world matrix and back. The Parse helper reports a failure but still returns
 * its path, so later checks run on whatever it holds.
 */
#include "app/flight_path.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/temp_dir.h"

namespace {

// One file that should parse, with the keyframe times it must yield, in order.
struct GoodFile {
    const char* name;
    const char* text;
    std::vector<double> times;
};

TEST(FlightPath, ReadsKeyframesAroundCommentsAndBlankLines) {
    // The cases show what is accepted: leading spaces, a trailing "#" comment, a tab-only line
    // read as blank, exponents such as 1e3, \r\n line ends, and 86400 as an allowed time.
    const GoodFile cases[] = {
        {"one key", "0 1 2 3 4 5 6\n", {0}},
        {"no final newline", "0 1 2 3 4 5 6\n1.5 1 2 3 4 5 6", {0, 1.5}},
        {"comments and blanks", "# a flight\n\n  0 1 2 3 4 5 6  # start\n\t\n#\n2 1e3 -2 3 4 5 6\n", {0, 2}},
        {"windows line ends", "0 1 2 3 4 5 6\r\n1 1 2 3 4 5 6\r\n", {0, 1}},
        {"uneven times", "0 0 0 0 0 0 0\n0.25 0 0 0 0 0 0\n4 0 0 0 0 0 0\n", {0, 0.25, 4}},
        {"a day, the longest flight", "0 0 0 0 0 0 0\n86400 0 0 0 0 0 0\n", {0, 86400}},
    };
    for (const GoodFile& c : cases) {
        FlightPath path;
        std::string error;
        // ASSERT stops the whole test at the first failing case, reporting the case name and the
        // parser's message.
        ASSERT_TRUE(ParseFlightPath(c.text, "f.txt", path, error)) << c.name << ": " << error;
        ASSERT_EQ(path.keys.size(), c.times.size()) << c.name;
        for (size_t i = 0; i < c.times.size(); ++i) EXPECT_EQ(path.keys[i].time, c.times[i]) << c.name;
    }
    // A separate check of column order: after the time come x, y, z, heading, pitch and roll.
    FlightPath path;
    std::string error;
    ASSERT_TRUE(ParseFlightPath("0 1 2 3 4 5 6 # x y z heading pitch roll\n", "f.txt", path, error));
    const CameraKey& k = path.keys[0];
    EXPECT_EQ(std::vector<double>({k.x, k.y, k.z, k.heading, k.pitch, k.roll}),
              std::vector<double>({1, 2, 3, 4, 5, 6}));
}

struct BadFile {
    const char* name;
    const char* text;
    // Compared whole with EXPECT_EQ, so the wording must match exactly.
    const char* error;  // the whole line of reason
};

TEST(FlightPath, RefusesABadLineNamingTheFileAndTheLine) {
    const BadFile cases[] = {
        {"too few numbers", "0 1 2 3 4 5 6\n\n1 2 3 4\n",
         "f.txt:3: expected 7 numbers (time x y z heading pitch roll), found 4"},
        {"too many numbers", "0 1 2 3 4 5 6 7\n",
         "f.txt:1: expected 7 numbers (time x y z heading pitch roll), found 8"},
        {"a word", "# start\n0 1 2 three 4 5 6\n", "f.txt:2: 'three' is not a number"},
        {"a number with a tail", "0 1 2 3m 4 5 6\n", "f.txt:1: '3m' is not a number"},
        {"infinity", "0 1 2 3 4 5 6\n1 inf 2 3 4 5 6\n", "f.txt:2: 'inf' is not a finite number"},
        {"not a number", "nan 1 2 3 4 5 6\n", "f.txt:1: 'nan' is not a finite number"},
        {"overflow", "0 1e999 2 3 4 5 6\n", "f.txt:1: '1e999' is not a finite number"},
        {"time repeated", "0 1 2 3 4 5 6\n1 1 2 3 4 5 6\n1 1 2 3 4 5 6\n",
         "f.txt:3: time 1 is not after the previous keyframe's 1"},
        {"time going back", "2 1 2 3 4 5 6\n# back\n1.5 1 2 3 4 5 6\n",
         "f.txt:3: time 1.5 is not after the previous keyframe's 2"},
        {"a negative time", "-1 0 0 0 0 0 0\n",
         "f.txt:1: time -1 is out of range: a flight's times run from 0 to 86400 seconds (a day)"},
        {"a time past a day", "0 0 0 0 0 0 0\n86400.5 0 0 0 0 0 0\n",
         "f.txt:2: time 86400.5 is out of range: a flight's times run from 0 to 86400 seconds (a day)"},
        {"a time whose frames overflow", "0 0 0 0 0 0 0\n1e308 0 0 0 0 0 0\n",
         "f.txt:2: time 1e+308 is out of range: a flight's times run from 0 to 86400 seconds (a day)"},
        {"an escape sequence", "0 1 2 \x1b]0;title\x07\x1b[31m 4 5 6\n",
         "f.txt:1: '\\x1b]0;title\\x07\\x1b[31m' is not a number"},
        {"bytes that are no text and a quote", "0 1 2 caf\xc3\xa9's 4 5 6\n",
         "f.txt:1: 'caf\\xc3\\xa9\\x27s' is not a number"},
        {"a long word, cut", "0 1 2 3 4 5 0123456789012345678901234567890123456789tail\n",
         "f.txt:1: '0123456789012345678901234567890123456789...' is not a number"},
        {"nothing", "", "f.txt: no keyframe (lines of time x y z heading pitch roll)"},
        {"comments only", "# 0 1 2 3 4 5 6\n\n", "f.txt: no keyframe (lines of time x y z heading pitch roll)"},
    };
    for (const BadFile& c : cases) {
        FlightPath path;
        std::string error;
        // EXPECT rather than ASSERT, so every case runs even after one fails.
        EXPECT_FALSE(ParseFlightPath(c.text, "f.txt", path, error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
}

TEST(FlightPath, ReadsAFileAndNamesOneItCannotRead) {
    TempDir folder("flight");
    FlightPath path;
    std::string error;
    EXPECT_TRUE(ReadFlightPath(folder.Write("f.txt", std::string("0 1 2 3 4 5 6\n")), path, error)) << error;
    EXPECT_EQ(path.keys.size(), 1u);
    EXPECT_FALSE(ReadFlightPath(folder.Path("missing.txt"), path, error));
    // An unreadable file is reported with the full path it was given.
    EXPECT_EQ(error, folder.Path("missing.txt") + ": could not be read");
    EXPECT_FALSE(ReadFlightPath(folder.Write("bad.txt", std::string("0 1\n")), path, error));
    // rfind(prefix, 0) == 0 is a starts-with check: a parse error read from a file begins with
    // that file's path and line.
    EXPECT_EQ(error.rfind(folder.Path("bad.txt") + ":1: ", 0), 0u) << error;
}

// Reports a parse failure through EXPECT_TRUE but still returns the path, which may then be empty.
FlightPath Parse(const char* text) {
    FlightPath path;
    std::string error;
    EXPECT_TRUE(ParseFlightPath(text, "f.txt", path, error)) << error;
    return path;
}

// Keyframes at uneven times, with turns that cross north and the roll's
// half turn.
constexpr const char* kWinding =
    "0    0   100  0    350 -10  170\n"
    "1    50  120  40   10  -5   -170\n"
    "2.5  80  90   100  60   20  -120\n"
    "3    60  95   160  120  10  -60\n"
    "5   -20  140  200  200  -30  0\n";

// Index 0–2 are positions and 3–5 are angles, the split the loops below rely on.
std::vector<double> Components(const CameraKey& k) { return {k.x, k.y, k.z, k.heading, k.pitch, k.roll}; }

// std::remainder folds the difference into [-180, 180]: 350 against 10 gives 340, which becomes
// -20.
double AngleDifference(double a, double b) { return std::remainder(a - b, 360.0); }

TEST(FlightPath, PassesThroughEveryKeyframe) {
    const FlightPath path = Parse(kWinding);
    for (const CameraKey& key : path.keys) {
        const std::vector<double> expected = Components(key), got = Components(SampleFlightPath(path, key.time));
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], expected[i], 1e-9) << "at " << key.time;
        // Angles are compared modulo whole turns, so a returned -10 matches a key of 350.
        for (int i = 3; i < 6; ++i) EXPECT_NEAR(AngleDifference(got[i], expected[i]), 0, 1e-9) << "at " << key.time;
    }
    // Before the first and after the last keyframe the camera holds.
    EXPECT_EQ(Components(SampleFlightPath(path, -3)), Components(path.keys.front()));
    // Exact equality: outside the keyframes the key's own values come back, not an approximation.
    EXPECT_EQ(Components(SampleFlightPath(path, 9)), Components(path.keys.back()));
}

TEST(FlightPath, IsSmoothThroughTheKeyframes) {
    const FlightPath path = Parse(kWinding);
    constexpr double h = 1e-6;
    // Only interior keyframes are checked, because they are the only ones with motion on both
    // sides.
    for (size_t k = 1; k + 1 < path.keys.size(); ++k) {
        const double t = path.keys[k].time;
        const std::vector<double> before = Components(SampleFlightPath(path, t - h)),
                                  at = Components(SampleFlightPath(path, t)),
                                  after = Components(SampleFlightPath(path, t + h));
        for (int i = 0; i < 6; ++i) {
            // One-sided differences over h = 1e-6 s. Angle differences are wrapped, so crossing
            // north from 350 to 10 is read as +20, not -340.
            const double left = i < 3 ? at[i] - before[i] : AngleDifference(at[i], before[i]);
            const double right = i < 3 ? after[i] - at[i] : AngleDifference(after[i], at[i]);
            // Equal slopes on both sides; a kink would differ by a whole
            // slope change, here tens of units per second.
            EXPECT_NEAR(left / h, right / h, 1e-2) << "component " << i << " at key " << k;
        }
    }
}

TEST(FlightPath, AnglesTurnTheShortWayRound) {
    struct Case {
        double from, to, halfway;
    };
    // Halfway values along the short turn. From 90 to 271 is +181, so the short way is -179 and
    // halfway is 0.5. From 0 to 760 is +40 after whole turns, so halfway is 20.
    const Case cases[] = {{350, 10, 0}, {10, 350, 0}, {-170, 170, 180}, {90, 270 + 1, 0.5}, {0, 720 + 40, 20}};
    for (const Case& c : cases) {
        char text[128];
        // Heading, pitch and roll get the same angle, so the short-turn rule is checked for all
        // three.
        std::snprintf(text, sizeof text, "0 0 0 0 %g %g %g\n2 0 0 0 %g %g %g\n", c.from, c.from, c.from, c.to, c.to,
                      c.to);
        const FlightPath path = Parse(text);
        const CameraKey mid = SampleFlightPath(path, 1);
        for (double angle : {mid.heading, mid.pitch, mid.roll})
            EXPECT_NEAR(AngleDifference(angle, c.halfway), 0, 1e-9) << c.from << " to " << c.to;
    }
}

// A header line makes the keyframes latitude, longitude and height above
// the ellipsoid; the longitude then turns the short way round the Earth.
TEST(FlightPath, AGeodeticPathGoesTheShortWayRoundTheEarth) {
    // The "geodetic" header may follow a comment line and carry its own comment.
    const FlightPath path = Parse(
        "# over the Pacific\ngeodetic # lat lon height\n"
        "0 -10 170 8000 90 -5 0\n2 10 -170 9000 90 -5 0\n");
    ASSERT_TRUE(path.geodetic);
    const CameraKey mid = SampleFlightPath(path, 1);
    // Latitude goes from -10 to 10, so 0 is halfway. Longitude goes from 170 to -170 across the
    // antimeridian, reaching 180 (or -180, hence AngleDifference). Height is linear: 8500.
    EXPECT_NEAR(mid.x, 0, 1e-9);
    EXPECT_NEAR(AngleDifference(mid.y, 180), 0, 1e-9);
    EXPECT_NEAR(mid.z, 8500, 1e-6);
    EXPECT_FALSE(Parse("0 -10 170 8000 90 -5 0\n2 10 -170 9000 90 -5 0\n").geodetic);

    // The header is taken only as the first non-comment line and only on its own. Anywhere else it
    // is read as a keyframe's first word. It also still needs a keyframe after it.
    const BadFile cases[] = {
        {"latitude past a pole", "geodetic\n0 91 0 100 0 0 0\n",
         "f.txt:2: latitude 91 and longitude 0 are not on the Earth: latitude runs from -90 to 90, longitude "
         "from -180 to 180"},
        {"longitude past the antimeridian", "geodetic\n0 0 0 1 0 0 0\n1 0 -180.5 1 0 0 0\n",
         "f.txt:3: latitude 0 and longitude -180.5 are not on the Earth: latitude runs from -90 to 90, longitude "
         "from -180 to 180"},
        {"the header after a keyframe", "0 0 0 1 0 0 0\ngeodetic\n", "f.txt:2: 'geodetic' is not a number"},
        {"the header twice", "geodetic\ngeodetic\n", "f.txt:2: 'geodetic' is not a number"},
        {"a header with more", "geodetic 0\n", "f.txt:1: 'geodetic' is not a number"},
        {"the header alone", "geodetic\n", "f.txt: no keyframe (lines of time x y z heading pitch roll)"},
    };
    for (const BadFile& c : cases) {
        FlightPath bad;
        std::string error;
        EXPECT_FALSE(ParseFlightPath(c.text, "f.txt", bad, error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
}

TEST(FlightPath, CountsAFrameAtTheStartAndOneEveryStepToTheEnd) {
    // One frame at time 0 plus one per whole step: 1 s at 10 fps gives 10 steps and 11 frames.
    EXPECT_EQ(FlightFrameCount(Parse("0 0 0 0 0 0 0\n1 0 0 0 0 0 0\n"), 10), 11);
    // 0.3 s and 0.2 s, a little less in floating point.
    EXPECT_EQ(FlightFrameCount(Parse("1.1 0 0 0 0 0 0\n1.4 0 0 0 0 0 0\n"), 10), 4);
    // 0.3 − 0.1 is 0.1999… s, which gives 2 steps and 3 frames. As with 0.2999… above giving 4
    // frames, a product just short of a whole number still counts as that number.
    EXPECT_EQ(FlightFrameCount(Parse("0.1 0 0 0 0 0 0\n0.3 0 0 0 0 0 0\n"), 10), 3);
    // 1.05 s at 30 fps is 31.5 steps: 31 whole steps plus the start make 32 frames.
    EXPECT_EQ(FlightFrameCount(Parse("2 0 0 0 0 0 0\n3.05 0 0 0 0 0 0\n"), 30), 32);
    // A single keyframe has no duration and yields exactly the one starting frame.
    EXPECT_EQ(FlightFrameCount(Parse("5 0 0 0 0 0 0\n"), 30), 1);
    // The longest flight at the highest frame rate still counts in an int.
    EXPECT_EQ(FlightFrameCount(Parse("0 0 0 0 0 0 0\n86400 0 0 0 0 0 0\n"), 240), 20736001);
}

// The matrix is read column-major (element column*4 + row); this takes the top three rows of one
// column.
Vector3 Column(const Matrix4& m, int column) { return {m.m[column * 4], m.m[column * 4 + 1], m.m[column * 4 + 2]}; }

void ExpectVector(Vector3 actual, Vector3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-6);
    EXPECT_NEAR(actual.y, expected.y, 1e-6);
    EXPECT_NEAR(actual.z, expected.z, 1e-6);
}

TEST(FlightPath, PosesTurnTheCameraByHeadingPitchAndRoll) {
    struct Case {
        const char* name;
        double heading, pitch, roll;
        Vector3 right, up, forward;
    };
    // h = √0.5 ≈ 0.7071, the cosine and sine of 45°, narrowed to float to match Vector3.
    const float h = float(std::sqrt(0.5));
    // The cases fix the conventions. y is up and forward at heading 0 is +z. Heading 90 looks
    // along +x. Positive pitch raises forward. Positive roll tips up toward +x.
    const Case cases[] = {
        {"north", 0, 0, 0, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"east", 90, 0, 0, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        {"west", -90, 0, 0, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
        {"north, 45 degrees up", 0, 45, 0, {1, 0, 0}, {0, h, -h}, {0, h, h}},
        {"north, straight down", 0, -90, 0, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {"north, rolled right", 0, 0, 90, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {"east, 45 up, rolled right", 90, 45, 90, {h, -h, 0}, {0, 0, -1}, {h, h, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraKey pose;
        pose.x = 10;
        pose.y = 20;
        pose.z = -30;
        pose.heading = c.heading;
        pose.pitch = c.pitch;
        pose.roll = c.roll;
        const Matrix4 world = CameraWorldOfPose(pose);
        ExpectVector(Column(world, 0), c.right);
        ExpectVector(Column(world, 1), c.up);
        ExpectVector(Column(world, 2), c.forward);
        // Column 3 holds the position.
        ExpectVector(Column(world, 3), {10, 20, -30});
        // Together with m[15] == 1, this checks the bottom row that an affine transform needs.
        EXPECT_EQ(world.m[3] + world.m[7] + world.m[11], 0.0f);
        EXPECT_EQ(world.m[15], 1.0f);
    }
}

TEST(FlightPath, APoseReadBackFromItsWorldMatrixIsThePose) {
    // Fields are initialised in the order time, x, y, z, heading, pitch, roll. The cases include
    // pitches near ±90 and rolls near ±180.
    const CameraKey poses[] = {
        {0, 10, 20, -30, 0, 0, 0},       {0, -5e4, 1200, 3e5, 135, -12, 0}, {0, 1, 2, 3, -170, 40, 25},
        {0, 0, 0, 0, 89.5, -88, -179.5}, {0, 0, 0, 0, -90, 89, 90},
    };
    for (const CameraKey& pose : poses) {
        const CameraKey back = PoseOfCameraWorld(CameraWorldOfPose(pose));
        // The matrix holds floats, so positions can only come back as the float-rounded input, and
        // are compared exactly against that.
        EXPECT_EQ(std::vector<double>({back.x, back.y, back.z}),
                  std::vector<double>({double(float(pose.x)), double(float(pose.y)), double(float(pose.z))}));
        // Heading and roll are compared through ShortTurn, while pitch is compared directly.
        EXPECT_NEAR(ShortTurn(pose.heading, back.heading), 0, 1e-4) << pose.heading;
        EXPECT_NEAR(back.pitch, pose.pitch, 1e-4) << pose.pitch;
        EXPECT_NEAR(ShortTurn(pose.roll, back.roll), 0, 1e-4) << pose.roll;
    }
}

}  // namespace
