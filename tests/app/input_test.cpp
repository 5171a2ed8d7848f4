/*
 * Tests the input module through its shared global state. Window callbacks record key states, tap
 * counts, press positions and mouse and wheel deltas. ProcessActions then reads the ActionMap
 * bindings once per frame to toggle the switches, run the quit, measure, home and keep-view
 * actions, and move or turn the main camera. ForgetKeyTaps clears the taps at the end of a frame.
 * Since every test shares this state, the fixture resets it before each test, and tests reset
 * anything else they change.
 */
#include "app/input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "app/app_state.h"
#include "app/camera.h"
#include "app/config.h"
#include "app/earth_camera.h"
#include "app/flight_path.h"
#include "app/measure.h"
#include "app/point_and_go.h"
#include "app/saved_view.h"
#include "console/console.h"
#include "formats/key_codes.h"
#include "tests/support/console_capture.h"
#include "tests/support/temp_dir.h"

namespace {

// Compares each component on its own with an absolute tolerance, 1e-4 by default.
void ExpectVector(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

int Key(int code) { return GetInput().KeyStates[code]; }
int Delta(int axis) { return GetInput().MouseDeltas[axis]; }
Camera& Cam() { return MainCamera(); }

// Keys held down as the callbacks record them.
void Hold(std::initializer_list<int> codes) {
    // Records a press with no release, so the key stays held and one tap is counted, as a physical
    // key down at frame time would be.
    for (int code : codes) RecordKey(code, true);
}

class Input : public testing::Test {
protected:
    // Anchors the mouse and wheel at 0, so a first MousePosCallback(50, 0) gives an x delta of 50.
    // Sets the speed to 100 per second, so 0.1 s of forward movement is 10 units. Closes the
    // console, so keys reach the state table.
    void SetUp() override {
        ClearKeysAndMotion();
        AnchorMouse(0, 0);
        AnchorWheel(0);
        ActionMap::Clear();
        Cam().Init(0, 0, 0);
        SetQuitRequested(false);
        SetPaused(false);
        SetCursorFree(false);
        SetMovementSpeed(100, "mps");
        Console::GetState().consoleOpen = false;
        ResetConsoleLog();
        StopFlight();
    }
    void TearDown() override { Console::GetState().consoleOpen = true; }

    // An action may have several keys and a key several actions; each call adds one more binding.
    static void Bind(const char* action, int code) { ActionMap::Add(action, code); }
};

TEST_F(Input, KeyPressAndReleaseSetTheKeyState) {
    // The second argument is 1 for a press, repeats included, and 0 for a release.
    KeyCallback(KEY_W, 1);
    EXPECT_EQ(Key(KEY_W), 1);
    KeyCallback(KEY_W, 1);  // a repeat keeps it held
    EXPECT_EQ(Key(KEY_W), 1);
    KeyCallback(KEY_W, 0);
    EXPECT_EQ(Key(KEY_W), 0);
}

TEST_F(Input, OpenConsoleTakesItsKeysAndPassesTheOthers) {
    Console::GetState().consoleOpen = true;
    // A key the open console uses never reaches the state table; other keys do.
    KeyCallback(298, 1);  // PAGEUP scrolls the log
    EXPECT_EQ(Key(298), 0);
    KeyCallback(283, 1);  // CURSOR_UP is no key of the console's
    EXPECT_EQ(Key(283), 1);
    KeyCallback(283, 0);  // releases never go to the console
    EXPECT_EQ(Key(283), 0);
}

TEST_F(Input, CodesOutsideTheStateTableAreIgnored) {
    // Snapshot of every state, so the test can show that codes below 0 or from kKeyStateCount up
    // touch no entry.
    unsigned char before[kKeyStateCount];
    memcpy(before, GetInput().KeyStates, sizeof before);
    for (int code : {-1, kKeyStateCount, 100000}) {
        KeyCallback(code, 1);
        KeyCallback(code, 0);
    }
    MouseButtonCallback(-1, 1);
    // Button codes are MOUSE_BUTTON_LEFT plus the button index, so this button would land exactly
    // at kKeyStateCount, the first index past the table.
    MouseButtonCallback(kKeyStateCount - MOUSE_BUTTON_LEFT, 1);
    EXPECT_EQ(memcmp(before, GetInput().KeyStates, sizeof before), 0);
}

TEST_F(Input, MouseButtonsUseCodesFrom350) {
    // Button 1 lands at 351, so a button's code is 350 plus its index.
    MouseButtonCallback(1, 1);
    EXPECT_EQ(Key(351), 1);
    MouseButtonCallback(1, 0);
    EXPECT_EQ(Key(351), 0);
}

TEST_F(Input, MouseReportsReplaceTheDeltas) {
    // Each report replaces the delta with the change since the last report rather than adding to
    // it: 10,20 then 13,18 gives 3 and -2, and wheel 2 then 1 gives -1.
    MousePosCallback(10, 20);
    MousePosCallback(13, 18);
    EXPECT_EQ(Delta(0), 3);
    EXPECT_EQ(Delta(1), -2);
    EXPECT_EQ(GetInput().lastMouseX, 13);
    MouseWheelCallback(2);
    MouseWheelCallback(1);
    EXPECT_EQ(Delta(2), -1);
    EXPECT_EQ(GetInput().lastWheel, 1);
}

TEST_F(Input, QuitEndsTheFrameBeforeAnythingElse) {
    // Quit is checked first although it is bound after CamMoveForward. It takes the press (state
    // back to 0) and ends the frame before pausing, moving, turning or clearing the deltas.
    Bind("CamMoveForward", KEY_W);
    Bind("Quit", KEY_ESCAPE);
    Bind("Pause", KEY_P);
    Bind("CamPanLR", 0);
    Hold({KEY_W, KEY_ESCAPE, KEY_P});
    MousePosCallback(50, 0);
    ProcessActions(1);
    EXPECT_TRUE(QuitRequested());
    EXPECT_EQ(Key(KEY_ESCAPE), 0);
    EXPECT_FALSE(Paused());  // later bindings not evaluated
    EXPECT_EQ(Key(KEY_P), 1);
    EXPECT_EQ(Delta(0), 50);  // not reset in this frame
    ExpectVector(Cam().Position(), {0, 0, 0});
    ExpectVector(Cam().Z(), {0, 0, 1});
}

TEST_F(Input, SwitchesToggleOncePerPress) {
    Bind("Console", KEY_C);
    Bind("FreeCursor", KEY_F);
    Bind("Pause", KEY_P);
    Hold({KEY_C, KEY_F, KEY_P});
    // Each switch toggles and resets its key state to 0, so the same hold in the next frame
    // toggles nothing; only a new press toggles back.
    ProcessActions(0);
    EXPECT_TRUE(Console::GetState().consoleOpen);
    EXPECT_TRUE(GetInput().cursorFree);
    EXPECT_TRUE(Paused());
    EXPECT_EQ(Key(KEY_C) | Key(KEY_F) | Key(KEY_P), 0);
    ProcessActions(0);  // still held physically, but the press was taken
    EXPECT_TRUE(Console::GetState().consoleOpen);
    Hold({KEY_C, KEY_F, KEY_P});
    ProcessActions(0);
    EXPECT_FALSE(Console::GetState().consoleOpen);
    EXPECT_FALSE(GetInput().cursorFree);
    EXPECT_FALSE(Paused());
}

// While measuring, a click of the free cursor puts a point and does nothing
// else; with the cursor captured, or not measuring, the button's own
// binding has it.
TEST_F(Input, WhileMeasuringAClickOfTheFreeCursorIsTheMeasuresAlone) {
    Bind("Pause", MOUSE_BUTTON_LEFT);
    Bind("Measure", KEY_M);
    SetCursorFree(true);
    Hold({MOUSE_BUTTON_LEFT});
    ProcessActions(0);
    EXPECT_TRUE(Paused());
    Hold({KEY_M});
    ProcessActions(0);
    ASSERT_TRUE(MeasureOn());
    Hold({MOUSE_BUTTON_LEFT});
    ProcessActions(0);
    // Paused is still true from the first click, so the measure took the second click and Pause
    // never saw it.
    EXPECT_TRUE(Paused());
    EXPECT_EQ(Key(MOUSE_BUTTON_LEFT), 0);
    SetCursorFree(false);
    Hold({MOUSE_BUTTON_LEFT});
    ProcessActions(0);
    EXPECT_FALSE(Paused());
    // Measuring is global and the fixture does not reset it.
    SetMeasureOn(false);
}

// Pressed and released between two frames: the switches fire once all the
// same, a movement key moves nothing, and the next frame sees no press.
TEST_F(Input, TapsShorterThanAFrameFireTheSwitchesOnce) {
    Bind("Console", KEY_C);
    Bind("FreeCursor", KEY_F);
    Bind("Pause", KEY_P);
    Bind("CamMoveForward", KEY_W);
    Bind("Quit", KEY_ESCAPE);
    for (int key : {KEY_C, KEY_F, KEY_P, KEY_W}) {
        KeyCallback(key, 1);
        KeyCallback(key, 0);
    }
    ProcessActions(1);
    EXPECT_TRUE(Console::GetState().consoleOpen);
    EXPECT_TRUE(GetInput().cursorFree);
    EXPECT_TRUE(Paused());
    ExpectVector(Cam().Position(), {0, 0, 0});
    // ForgetKeyTaps ends the frame; without it the taps would fire the switches again and turn
    // them back off.
    ForgetKeyTaps();
    ProcessActions(1);
    EXPECT_TRUE(Console::GetState().consoleOpen && GetInput().cursorFree && Paused());

    MouseButtonCallback(0, 1);
    MouseButtonCallback(0, 0);
    // A tap already released still counts as pressed until the taps are forgotten.
    EXPECT_TRUE(PressedThisFrame(MOUSE_BUTTON_LEFT));
    ForgetKeyTaps();
    EXPECT_FALSE(PressedThisFrame(MOUSE_BUTTON_LEFT));

    KeyCallback(KEY_ESCAPE, 1);
    KeyCallback(KEY_ESCAPE, 0);
    ProcessActions(1);
    EXPECT_TRUE(QuitRequested());
}

TEST_F(Input, PressesAreCountedAndAHeldKeysRepeatsAreNone) {
    // Repeats come with no release between them, so only the first counts; a press after a release
    // makes 2.
    for (int i = 0; i < 3; ++i) KeyCallback(KEY_G, 1);  // a press and its repeats
    EXPECT_EQ(GetInput().KeyTaps[KEY_G], 1);
    KeyCallback(KEY_G, 0);
    KeyCallback(KEY_G, 1);
    EXPECT_EQ(GetInput().KeyTaps[KEY_G], 2);
    MousePosCallback(40, 50);
    MouseButtonCallback(0, 1);
    MouseButtonCallback(0, 0);
    MouseButtonCallback(0, 1);
    MousePosCallback(70, 90);
    MouseButtonCallback(0, 0);
    EXPECT_EQ(GetInput().KeyTaps[MOUSE_BUTTON_LEFT], 2) << "a double click between two frames";
    // Both presses happened at 40,50, and the later move to 70,90 does not change the recorded
    // press position.
    EXPECT_EQ(std::make_pair(GetInput().pressX, GetInput().pressY), std::make_pair(40, 50)) << "where it went down";
    ForgetKeyTaps();
    // A key still held counts as pressed even with no taps left.
    EXPECT_TRUE(PressedThisFrame(KEY_G)) << "still held";
    EXPECT_FALSE(PressedThisFrame(MOUSE_BUTTON_LEFT));
}

TEST_F(Input, TheHomeKeyFliesToTheStartViewUntilAFlyingKeyTakesOver) {
    Bind("CamHome", KEY_H);
    Bind("CamMoveForward", KEY_W);
    // The start view is where the home flight ends; here it is the camera at the origin facing +z.
    SetStartView(Cam().world);
    const Matrix4 start = Cam().world;
    Cam().Init(100, 50, 0);
    Cam().Rotate(40, 0, 1, 0, true);
    KeyCallback(KEY_H, 1);
    KeyCallback(KEY_H, 0);
    ProcessActions(0.5f);
    ForgetKeyTaps();
    EXPECT_TRUE(Flying());
    // Half a second is not enough for the flight, and 1.1 s in all is; it ends on the start view
    // bit for bit.
    ProcessActions(0.6f);
    EXPECT_FALSE(Flying());
    EXPECT_EQ(std::memcmp(start.m, Cam().world.m, sizeof start.m), 0);

    Cam().Init(100, 50, 0);
    KeyCallback(KEY_H, 1);
    KeyCallback(KEY_H, 0);
    ProcessActions(0.1f);
    ForgetKeyTaps();
    const Vector3 taken = Cam().Position();
    // A flying key ends the flight at once, and movement starts from where the flight left off:
    // 0.1 s at 100 is 10 along forward.
    Hold({KEY_W});
    ProcessActions(0.1f);
    EXPECT_FALSE(Flying());
    ExpectVector(Cam().Position(), taken + 10 * Cam().Z());
}

TEST_F(Input, TheKeepViewKeyAddsTheViewToTheViewsFile) {
    TempDir folder("views");
    SetViewsFile(folder.Path("trip.path"));
    Bind("CamKeepView", KEY_V);
    Cam().Init(10, 20, 30);
    KeyCallback(KEY_V, 1);
    KeyCallback(KEY_V, 0);
    ProcessActions(0.1f);
    // The second frame has no ForgetKeyTaps before it, yet the view is saved once, so the action
    // itself takes the press.
    ProcessActions(0.1f);
    EXPECT_EQ(ConsoleLog(), "View 1 saved to " + folder.Path("trip.path") + "\n") << "once per press";
    FlightPath path;
    std::string error;
    ASSERT_TRUE(ReadFlightPath(ViewsFile(), path, error)) << error;
    // The first saved key holds the camera's x of 10.
    EXPECT_EQ(path.keys[0].x, 10);
}

TEST_F(Input, TapTakenByTheOpenConsoleIsNoPress) {
    Console::GetState().consoleOpen = true;
    KeyCallback(KEY_P, 1);  // typed into the input line
    KeyCallback(KEY_P, 0);
    EXPECT_FALSE(PressedThisFrame(KEY_P));
    // Empties the console's input line, which is shared with later tests.
    Console::ClearLine();
}

TEST_F(Input, MovementScalesWithFrameTimeAndSpeedAndAddsUp) {
    Bind("CamMoveForward", KEY_W);
    Bind("CamMoveForward", 'I');
    Bind("CamMoveRight", KEY_D);
    Bind("CamMoveLeft", 'A');  // not held
    Bind("CamMoveUp", 'R');
    Bind("CamMoveDown", 'R');  // up and down on one key cancel
    Hold({KEY_W, 'I', KEY_D, 'R'});
    SetMovementSpeed(40, "mps");
    // At 40 per second for 0.25 s, each held action moves 10. Two forward keys give z 20, right
    // gives x 10, and up and down on one key give y 0.
    ProcessActions(0.25f);
    ExpectVector(Cam().Position(), {10, 0, 20});
    EXPECT_EQ(Key(KEY_W), 1);  // movement keys stay held
}

TEST_F(Input, EachMovementActionMovesAlongItsOwnAxis) {
    // Each case moves 100 per second for 0.5 s, so 50 along the action's axis.
    const std::pair<const char*, Vector3> cases[] = {{"CamMoveForward", {0, 0, 50}}, {"CamMoveBackward", {0, 0, -50}},
                                                     {"CamMoveLeft", {-50, 0, 0}},   {"CamMoveRight", {50, 0, 0}},
                                                     {"CamMoveUp", {0, 50, 0}},      {"CamMoveDown", {0, -50, 0}}};
    Hold({KEY_W});
    for (const auto& [action, expected] : cases) {
        ActionMap::Clear();
        Bind(action, KEY_W);
        Cam().Init(0, 0, 0);
        ProcessActions(0.5f);
        SCOPED_TRACE(action);
        ExpectVector(Cam().Position(), expected);
    }
}

TEST_F(Input, OneSecondOfHoldingMovesSpeedUnitsAtAnyFrameRate) {
    Bind("CamMoveBackward", 'S');
    Hold({'S'});
    // 60 frames of 1/60 s at 100 per second add up to 100 backwards. The tolerance allows for
    // float sums.
    for (int frame = 0; frame < 60; ++frame) ProcessActions(1.0f / 60);
    ExpectVector(Cam().Position(), {0, 0, -100}, 1e-3f);
}

// Level flight on the globe: 500 km ahead, turning along the way, the
// anchor following the camera as the frame does; the camera stays level
// (its up the local vertical, its forward and right axes level) and keeps
// its height above the ellipsoid.
TEST_F(Input, LevelFlightAroundTheGlobeStaysLevel) {
    Bind("CamMoveForward", KEY_W);
    Bind("CamPanLR", MOUSE_AXIS_X);
    Hold({KEY_W});
    LetSpeedFollowHeight();
    for (double latitude : {0.0, 60.0}) {
        SCOPED_TRACE(latitude);
        // The steering's second value sets the speed that follows height: 5000 frames of 0.1 s at
        // 1000 per second is the 500 km.
        GlobeSteering globe{FrameAt(latitude, 30), 1000};
        Cam().world = CameraWorldOfPose({0, 0, 1000, 0, 80, 0, 0});
        const Vec3d start = FromFrame(globe.frame, {0, 1000, 0});
        for (int frame = 0; frame < 5000; ++frame) {
            // 20 pixels are two degrees, as 100 pixels are ten; 50 such turns make 100 degrees
            // along the flight.
            if (frame % 100 == 0) MousePosCallback(GetInput().lastMouseX + 20, 0);  // two degrees right
            ProcessActions(0.1f, &globe);
            // When the camera strays from the anchor, frame and camera world are carried together
            // so that the camera's place on the globe stays the same.
            if (StrayedFromAnchor(Cam().Position())) {
                const FramedCamera carried = CameraUnderAnchor(Cam().world, globe.frame);
                globe.frame = carried.frame;
                Cam().world = carried.world;
            }
        }
        const Vector3 vertical = VerticalUnder(globe.frame, Cam().Position());
        EXPECT_NEAR(Dot(Cam().Y(), vertical), 1, 1e-5);
        EXPECT_NEAR(Dot(Cam().Z(), vertical), 0, 1e-3);
        EXPECT_NEAR(Dot(Cam().X(), vertical), 0, 1e-3);
        const Vec3d here = FromFrame(globe.frame, {Cam().Position().x, Cam().Position().y, Cam().Position().z});
        EXPECT_NEAR(GeodeticOf(here).height, 1000, 10);
        EXPECT_GT(Length(here - start), 3e5);  // it flew far, turning
    }
}

// On the globe the speed follows the height above the ground, unless
// setmovementspeed fixed it; flat land keeps its speed.
TEST_F(Input, OnTheGlobeTheSpeedFollowsTheHeightUnlessFixed) {
    Bind("CamMoveForward", KEY_W);
    Hold({KEY_W});
    const GlobeSteering globe{FrameAt(10, 10), 250};
    struct Case {
        bool onGlobe, fixed;
        float metres;
    };
    // On the globe, unfixed, 1 s moves the steering's 250. A speed set with SetMovementSpeed stays
    // 40 until LetSpeedFollowHeight frees it, and flat land moves 40 either way.
    const Case cases[] = {{true, false, 250}, {true, true, 40}, {false, false, 40}};
    for (const Case& c : cases) {
        SetMovementSpeed(40, "mps");
        if (!c.fixed) LetSpeedFollowHeight();
        Cam().Init(0, 100, 0);
        ProcessActions(1, c.onGlobe ? &globe : nullptr);
        EXPECT_NEAR(Cam().Position().z, c.metres, 1e-2) << c.onGlobe << c.fixed;
    }
}

TEST_F(Input, MovementFollowsTheCameraAxes) {
    // A 90-degree turn about y takes forward from +z to +x, and 0.1 s at 100 moves 10 there.
    Cam().Rotate(90, 0, 1, 0, true);
    Bind("CamMoveForward", KEY_W);
    Hold({KEY_W});
    ProcessActions(0.1f);
    ExpectVector(Cam().Position(), {10, 0, 0});
}

TEST_F(Input, MouseMotionTurnsTheCameraAndIsConsumed) {
    Bind("CamPanLR", MOUSE_AXIS_X);
    MousePosCallback(100, 0);  // ten degrees to the right
    ProcessActions(0);
    // 100 pixels turn 10 degrees, so forward becomes (sin 10°, 0, cos 10°).
    const float angle = 10 * float(M_PI) / 180;
    ExpectVector(Cam().Z(), {std::sin(angle), 0, std::cos(angle)});
    ExpectVector(Cam().Y(), {0, 1, 0});
    EXPECT_EQ(Delta(0), 0);

    Bind("CamPanUD", MOUSE_AXIS_Y);
    Cam().Init(0, 0, 0);
    // An x of 100 again gives no x delta; the y delta of 300 turns forward 30 degrees down, to (0,
    // -0.5, √3/2).
    MousePosCallback(100, 300);  // thirty degrees down
    ProcessActions(0);
    ExpectVector(Cam().Z(), {0, -0.5f, std::sqrt(3.0f) / 2});
}

TEST_F(Input, RollTurnsAboutTheForwardAxis) {
    Bind("CamRoll", MOUSE_AXIS_WHEEL);
    // A wheel delta of 900 rolls 90 degrees about forward, so right turns into +y and forward
    // stays put.
    MouseWheelCallback(900);
    ProcessActions(0);
    ExpectVector(Cam().Z(), {0, 0, 1});
    ExpectVector(Cam().X(), {0, 1, 0});
    EXPECT_EQ(Delta(2), 0);
}

TEST_F(Input, FreeCursorStopsTurningButStillClearsTheDeltas) {
    // A free cursor turns nothing but still zeroes every delta.
    SetCursorFree(true);
    Bind("CamPanLR", MOUSE_AXIS_X);
    MousePosCallback(100, 7);
    ProcessActions(0);
    ExpectVector(Cam().Z(), {0, 0, 1});
    EXPECT_EQ(Delta(0), 0);
    EXPECT_EQ(Delta(1), 0);
}

TEST_F(Input, TurnBoundToAKeyOrButtonDoesNothing) {
    // Turning reads only mouse axes; a key, a button or a code past the table bound to it turns
    // nothing.
    Bind("CamPanLR", 'A');
    Bind("CamPanUD", MOUSE_BUTTON_RIGHT);
    Bind("CamRoll", kKeyStateCount + 5);
    Hold({'A', MOUSE_BUTTON_RIGHT});
    MousePosCallback(40, 40);
    MouseWheelCallback(40);
    ProcessActions(0);
    ExpectVector(Cam().Z(), {0, 0, 1});
    ExpectVector(Cam().Y(), {0, 1, 0});
}

TEST_F(Input, KeyActionsWithCodesOutsideTheTableNeverFire) {
    Bind("Quit", -3);
    Bind("Pause", kKeyStateCount);
    Bind("CamMoveForward", 1 << 20);
    ProcessActions(1);
    EXPECT_FALSE(QuitRequested());
    EXPECT_FALSE(Paused());
    ExpectVector(Cam().Position(), {0, 0, 0});
}

TEST_F(Input, UnknownActionNamesNeverMatch) {
    // Action names are matched exactly, letter case included.
    Bind("quit", KEY_ESCAPE);
    Bind("CamMoveforward", KEY_W);
    Hold({KEY_ESCAPE, KEY_W});
    ProcessActions(1);
    EXPECT_FALSE(QuitRequested());
    ExpectVector(Cam().Position(), {0, 0, 0});
}

// A speed given to SetMovementSpeed with its unit, the expected stored speed in metres per second,
// and the expected console text.
struct SpeedCase {
    float value;
    const char* unit;
    float speed;
    const char* log;
};

TEST_F(Input, SetMovementSpeedConvertsAndReports) {
    // kmh is scaled by 0.277777 and mph by 0.44704, so 36 kmh is 10 mps and 22.37 mph. Any other
    // unit, including "KMH" and the empty string, is taken as mps after a warning line.
    const SpeedCase cases[] = {{36, "kmh", 36 * 0.277777f, "Movement speed set to 10.00mps = 36.00kmh = 22.37mph\n"},
                               {10, "mph", 10 * 0.44704f, "Movement speed set to 4.47mps = 16.09kmh = 10.00mph\n"},
                               {5, "mps", 5, "Movement speed set to 5.00mps = 18.00kmh = 11.18mph\n"},
                               {7, "KMH", 7,
                                "Unknown unit, defaulting to mps (use 'kmh', 'mph' or 'mps')!\n"
                                "Movement speed set to 7.00mps = 25.20kmh = 15.66mph\n"},
                               {3, "", 3,
                                "Unknown unit, defaulting to mps (use 'kmh', 'mph' or 'mps')!\n"
                                "Movement speed set to 3.00mps = 10.80kmh = 6.71mph\n"}};
    for (const SpeedCase& c : cases) {
        ResetConsoleLog();
        SetMovementSpeed(c.value, c.unit);
        EXPECT_FLOAT_EQ(GetInput().movementSpeed, c.speed) << c.unit;
        EXPECT_EQ(ConsoleLog(), c.log) << c.unit;
    }
}

}  // namespace
