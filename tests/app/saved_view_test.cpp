/*
 * Tests saving and loading camera views as flight-path keyframes. A camera's world matrix becomes
 * a rounded CameraKey, and KeyframeLine writes it as one text line. ParseFlightPath,
 * ReadFlightPath and SampleFlightPath must turn that line back into the same pose and the very
 * same world matrix. KeepView appends such lines to a file and reports on the console log, leaving
 * alone a file it cannot read as a flight. ParseStartView takes either a line of seven numbers or
 * a file, whose first keyframe it uses.
 */
#include "app/saved_view.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "tests/support/console_capture.h"
#include "tests/support/temp_dir.h"

namespace {

// Flattens all seven fields in file order, so EXPECT_EQ compares them exactly and prints every
// value on failure.
std::vector<double> Numbers(const CameraKey& k) { return {k.time, k.x, k.y, k.z, k.heading, k.pitch, k.roll}; }

// Bytewise comparison of the matrix storage: equal only when every float has the same bits, so a
// one-ulp difference, or 0.0 against -0.0, counts as different.
bool SameWorld(const Matrix4& a, const Matrix4& b) { return std::memcmp(a.m, b.m, sizeof a.m) == 0; }

// Cameras as flying leaves them: turned step by step, far from the origin.
std::vector<Camera> FlownCameras() {
    std::vector<Camera> cameras(3);
    // A single turn about x from a start away from the origin, with a fractional coordinate.
    cameras[0].Init(12.3456f, 300, -200);
    cameras[0].Rotate(35, 1, 0, 0, false);
    // Far from the origin, where float spacing is coarse; 40 rounds of paired turns about y and x
    // pile up rounding in this camera's matrix.
    cameras[1].Init(-48211.7f, 1523.25f, 91544.1f);
    for (int i = 0; i < 40; ++i) {
        cameras[1].Rotate(7.3f, 0, 1, 0, true);
        cameras[1].Rotate(-1.1f, 1, 0, 0, false);
    }
    // Almost at the origin, with a heading near half a turn, so tiny coordinates and large angles
    // are rounded together.
    cameras[2].Init(0.0004f, 8.2f, -0.0004f);
    cameras[2].Rotate(-170, 0, 1, 0, true);
    cameras[2].Rotate(12, 0, 0, 1, false);
    return cameras;
}

std::string ReadText(const std::string& path) {
    // Read in binary so a comparison with the written text sees every byte, including a missing
    // final newline.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(KeptView, ItsLineReadsBackAsTheSamePoseOfTheCamera) {
    // Each camera's rounded pose must survive the trip through text exactly, not just closely.
    for (const Camera& camera : FlownCameras()) {
        const CameraKey pose = KeptPose(camera.world, 15);
        const std::string line = KeyframeLine(pose);
        FlightPath path;
        std::string error;
        ASSERT_TRUE(ParseFlightPath(line, "views.path", path, error)) << error;
        // Exact equality: the parsed numbers must be the very doubles that were written, so the
        // line carries enough digits for the rounded values.
        EXPECT_EQ(Numbers(path.keys[0]), Numbers(pose)) << line;
        EXPECT_LT(line.size(), 90u) << "rounded, the numbers stay short: " << line;
        // The rounded pose must stay within 5e-4 of the exact pose in position and within 5e-7 in
        // angle; heading and roll go through ShortTurn instead of plain subtraction.
        const CameraKey exact = PoseOfCameraWorld(camera.world);
        EXPECT_NEAR(pose.x, exact.x, 5e-4);
        EXPECT_NEAR(pose.z, exact.z, 5e-4);
        EXPECT_NEAR(ShortTurn(pose.heading, exact.heading), 0, 5e-7);
        EXPECT_NEAR(pose.pitch, exact.pitch, 5e-7);
        EXPECT_NEAR(ShortTurn(pose.roll, exact.roll), 0, 5e-7);
    }
}

TEST(KeptView, KeepingAppendsKeyframesFiveSecondsApartThatPlaceTheCameraAsShown) {
    TempDir folder("views");
    const std::string file = folder.Path("views.path");
    ResetConsoleLog();
    std::vector<Matrix4> shown;
    // The camera is a copy per round, and its world matrix is recorded after KeepView, so each key
    // is compared with what was shown when it was kept.
    for (Camera camera : FlownCameras()) {
        KeepView(camera, file);
        shown.push_back(camera.world);
    }
    // Views are numbered from 1 in the order kept, one log line each.
    EXPECT_EQ(ConsoleLog(),
              "View 1 saved to " + file + "\nView 2 saved to " + file + "\nView 3 saved to " + file + "\n");
    FlightPath path;
    std::string error;
    ASSERT_TRUE(ReadFlightPath(file, path, error)) << error;
    ASSERT_EQ(path.keys.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // Keys land at 0, 5 and 10 seconds: the first goes into a file that did not exist yet, and
        // each later one goes five seconds after the file's last key.
        EXPECT_EQ(path.keys[i].time, 5.0 * double(i));
        // What a recording of the file draws at the keyframe's time.
        EXPECT_TRUE(SameWorld(CameraWorldOfPose(SampleFlightPath(path, path.keys[i].time)), shown[i])) << i;
    }
}

TEST(KeptView, AFileThatIsNoFlightIsLeftAloneWithOneErrorLine) {
    TempDir folder("views");
    struct Case {
        const char* text;
        const char* error;  // after "ERROR: View not saved: FILE"
    } cases[] = {
        {"0 1 2 3 4 5 6\n5 1 2 y 4 5 6\n", ":2: 'y' is not a number"},
        {"# my notes\nnot a flight\n", ":2: 'not' is not a number"},
        {"geodetic\n0 46 7 900 0 0 0\n", ": a flight in latitude and longitude; views are kept in metres"},
    };
    const std::string file = folder.Path("notes.path");
    // One file is rewritten for each case; after KeepView the log must hold only the error line,
    // and the file's bytes must be unchanged.
    for (const Case& c : cases) {
        std::ofstream(file, std::ios::binary) << c.text;
        ResetConsoleLog();
        Camera camera = FlownCameras()[0];
        KeepView(camera, file);
        EXPECT_EQ(ConsoleLog(), "ERROR: View not saved: " + file + c.error + "\n");
        EXPECT_EQ(ReadText(file), c.text);
    }
    ResetConsoleLog();
    Camera camera = FlownCameras()[0];
    // A path under a folder that does not exist cannot be created, so the error names the path and
    // says it could not be written.
    const std::string nowhere = folder.Path("no/such/folder.path");
    KeepView(camera, nowhere);
    EXPECT_EQ(ConsoleLog(), "ERROR: View not saved: " + nowhere + " could not be written\n");
}

TEST(KeptView, AFileWithoutAFinalNewlineGetsTheViewOnALineOfItsOwn) {
    TempDir folder("views");
    const std::string file = folder.Path("trip.path");
    // The file ends right after its last keyframe, at time 2.5, with no final newline.
    std::ofstream(file, std::ios::binary) << "# mine\n2.5 0 100 0 0 -10 0";
    Camera camera = FlownCameras()[1];
    KeepView(camera, file);
    FlightPath path;
    std::string error;
    ASSERT_TRUE(ReadFlightPath(file, path, error)) << error;
    ASSERT_EQ(path.keys.size(), 2u);
    // 2.5 + 5: the new key follows the file's last time, not a count of the views kept.
    EXPECT_EQ(path.keys[1].time, 7.5);
    // rfind from position 0 tests that the file starts with this prefix: the old text, then a
    // newline inserted before the new line, then the new key's time 7.5.
    EXPECT_EQ(ReadText(file).rfind("# mine\n2.5 0 100 0 0 -10 0\n7.5 ", 0), 0u);
}

TEST(StartView, ALineOfSevenNumbersOrAFileWhoseFirstKeyframeItIs) {
    TempDir folder("views");
    const std::string views = folder.Path("views.path");
    // Two keyframes, so the start view must come from the first one, not the last.
    std::ofstream(views, std::ios::binary) << "# time x y z heading pitch roll\n0 10 20 30 40 -5 1\n5 0 0 0 0 0 0\n";
    const std::string empty = folder.Path("empty.path");
    std::ofstream(empty, std::ios::binary) << "# nothing yet\n";
    const std::string broken = folder.Path("broken.path");
    // The second line has a letter where z belongs, so the whole file is refused with that line
    // number even though its first key is good.
    std::ofstream(broken, std::ios::binary) << "0 10 20 30 40 -5 1\n5 0 0 y 0 0 0\n";
    const std::string missing = folder.Path("missing.path");
    const std::string onTheEarth = folder.Path("earth.path");
    std::ofstream(onTheEarth, std::ios::binary) << "geodetic\n0 46 7 900 0 0 0\n";
    struct Case {
        std::string text;
        std::vector<double> pose;  // x y z heading pitch roll; empty: refused
        std::string error;
    } cases[] = {
        {"0 1 2 3 4 5 6", {1, 2, 3, 4, 5, 6}, ""},
        {"  15 -1e3 2.5 3 -170 -30 0  # north ridge", {-1000, 2.5, 3, -170, -30, 0}, ""},
        {views, {10, 20, 30, 40, -5, 1}, ""},
        {"1 2 3", {}, "--view '1 2 3': expected 7 numbers (time x y z heading pitch roll), found 3"},
        {"0 1 2 3 4 5 6 7",
         {},
         "--view '0 1 2 3 4 5 6 7': expected 7 numbers (time x y z heading pitch roll), found 8"},
        {"0 1 2 3 4 5 nan", {}, "--view '0 1 2 3 4 5 nan': 'nan' is not a finite number"},
        {"0 1 2 three 4 5 6", {}, "--view '0 1 2 three 4 5 6': 'three' is not a number"},
        {missing, {}, "--view " + missing + ": could not be read"},
        {empty, {}, "--view " + empty + ": no keyframe (lines of time x y z heading pitch roll)"},
        {broken, {}, "--view " + broken + ":2: 'y' is not a number"},
        {onTheEarth, {}, "--view " + onTheEarth + ": a flight in latitude and longitude; a view is given in metres"},
    };
    for (const Case& c : cases) {
        CameraKey pose;
        std::string error;
        const bool read = ParseStartView(c.text, pose, error);
        // A case must succeed exactly when it lists a pose.
        ASSERT_EQ(read, !c.pose.empty()) << c.text << ": " << error;
        if (!read) {
            EXPECT_EQ(error, c.error);
            continue;
        }
        // Time is not compared; inline text may carry leading spaces, an exponent and a trailing #
        // comment.
        EXPECT_EQ(std::vector<double>({pose.x, pose.y, pose.z, pose.heading, pose.pitch, pose.roll}), c.pose);
    }
}

}  // namespace
