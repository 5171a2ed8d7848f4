#include "app/input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "app/app_state.h"
#include "app/camera.h"
#include "app/config.h"
#include "console/console.h"
#include "formats/key_codes.h"
#include "tests/support/console_capture.h"

namespace {

void ExpectVector(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class Input : public testing::Test {
protected:
    void SetUp() override {
        memset(KeyStates, 0, sizeof KeyStates);
        ForgetKeyTaps();
        memset(MouseDeltas, 0, sizeof MouseDeltas);
        lastMouseX = lastMouseY = lastWheel = 0;
        ActionMap.clear();
        mainCamera.Init(0, 0, 0);
        quitRequested = paused = cursorFree = false;
        frameTime = 0;
        movementSpeed = 100;
        Console::GetState().consoleOpen = false;
        ResetConsoleLog();
    }
    void TearDown() override { Console::GetState().consoleOpen = true; }

    static void Bind(const char* action, int code) { ActionMap.push_back({action, code}); }
};

TEST_F(Input, KeyPressAndReleaseSetTheKeyState) {
    KeyCallback(KEY_W, 1);
    EXPECT_EQ(KeyStates[KEY_W], 1);
    KeyCallback(KEY_W, 1);  // a repeat keeps it held
    EXPECT_EQ(KeyStates[KEY_W], 1);
    KeyCallback(KEY_W, 0);
    EXPECT_EQ(KeyStates[KEY_W], 0);
}

TEST_F(Input, OpenConsoleTakesItsKeysAndPassesTheOthers) {
    Console::GetState().consoleOpen = true;
    KeyCallback(298, 1);  // PAGEUP scrolls the log
    EXPECT_EQ(KeyStates[298], 0);
    KeyCallback(283, 1);  // CURSOR_UP is no key of the console's
    EXPECT_EQ(KeyStates[283], 1);
    KeyCallback(283, 0);  // releases never go to the console
    EXPECT_EQ(KeyStates[283], 0);
}

TEST_F(Input, CodesOutsideTheStateTableAreIgnored) {
    unsigned char before[kKeyStateCount];
    memcpy(before, KeyStates, sizeof before);
    for (int code : {-1, kKeyStateCount, 100000}) {
        KeyCallback(code, 1);
        KeyCallback(code, 0);
    }
    MouseButtonCallback(-1, 1);
    MouseButtonCallback(kKeyStateCount - MOUSE_BUTTON_LEFT, 1);
    EXPECT_EQ(memcmp(before, KeyStates, sizeof before), 0);
}

TEST_F(Input, MouseButtonsUseCodesFrom350) {
    MouseButtonCallback(1, 1);
    EXPECT_EQ(KeyStates[351], 1);
    MouseButtonCallback(1, 0);
    EXPECT_EQ(KeyStates[351], 0);
}

TEST_F(Input, MouseReportsReplaceTheDeltas) {
    MousePosCallback(10, 20);
    MousePosCallback(13, 18);
    EXPECT_EQ(MouseDeltas[0], 3);
    EXPECT_EQ(MouseDeltas[1], -2);
    EXPECT_EQ(lastMouseX, 13);
    MouseWheelCallback(2);
    MouseWheelCallback(1);
    EXPECT_EQ(MouseDeltas[2], -1);
    EXPECT_EQ(lastWheel, 1);
}

TEST_F(Input, QuitEndsTheFrameBeforeAnythingElse) {
    Bind("CamMoveForward", KEY_W);
    Bind("Quit", KEY_ESCAPE);
    Bind("Pause", KEY_P);
    Bind("CamPanLR", 0);
    KeyStates[KEY_W] = KeyStates[KEY_ESCAPE] = KeyStates[KEY_P] = 1;
    MouseDeltas[0] = 50;
    frameTime = 1;
    ProcessActions();
    EXPECT_TRUE(quitRequested);
    EXPECT_EQ(KeyStates[KEY_ESCAPE], 0);
    EXPECT_FALSE(paused);        // later bindings not evaluated
    EXPECT_EQ(KeyStates[KEY_P], 1);
    EXPECT_EQ(MouseDeltas[0], 50);  // not reset in this frame
    ExpectVector(mainCamera.Position(), {0, 0, 0});
    ExpectVector(mainCamera.Z(), {0, 0, 1});
}

TEST_F(Input, SwitchesToggleOncePerPress) {
    Bind("Console", KEY_C);
    Bind("FreeCursor", KEY_F);
    Bind("Pause", KEY_P);
    KeyStates[KEY_C] = KeyStates[KEY_F] = KeyStates[KEY_P] = 1;
    ProcessActions();
    EXPECT_TRUE(Console::GetState().consoleOpen);
    EXPECT_TRUE(cursorFree);
    EXPECT_TRUE(paused);
    EXPECT_EQ(KeyStates[KEY_C] | KeyStates[KEY_F] | KeyStates[KEY_P], 0);
    ProcessActions();  // still held physically, but the press was taken
    EXPECT_TRUE(Console::GetState().consoleOpen);
    KeyStates[KEY_C] = KeyStates[KEY_F] = KeyStates[KEY_P] = 1;
    ProcessActions();
    EXPECT_FALSE(Console::GetState().consoleOpen);
    EXPECT_FALSE(cursorFree);
    EXPECT_FALSE(paused);
}

// Pressed and released between two frames: the switches fire once all the
// same, a movement key moves nothing, and the next frame sees no press.
TEST_F(Input, TapsShorterThanAFrameFireTheSwitchesOnce) {
    Bind("Console", KEY_C);
    Bind("FreeCursor", KEY_F);
    Bind("Pause", KEY_P);
    Bind("CamMoveForward", KEY_W);
    Bind("Quit", KEY_ESCAPE);
    frameTime = 1;
    for (int key : {KEY_C, KEY_F, KEY_P, KEY_W}) {
        KeyCallback(key, 1);
        KeyCallback(key, 0);
    }
    ProcessActions();
    EXPECT_TRUE(Console::GetState().consoleOpen);
    EXPECT_TRUE(cursorFree);
    EXPECT_TRUE(paused);
    ExpectVector(mainCamera.Position(), {0, 0, 0});
    ForgetKeyTaps();
    ProcessActions();
    EXPECT_TRUE(Console::GetState().consoleOpen && cursorFree && paused);

    MouseButtonCallback(0, 1);
    MouseButtonCallback(0, 0);
    EXPECT_TRUE(PressedThisFrame(MOUSE_BUTTON_LEFT));
    ForgetKeyTaps();
    EXPECT_FALSE(PressedThisFrame(MOUSE_BUTTON_LEFT));

    KeyCallback(KEY_ESCAPE, 1);
    KeyCallback(KEY_ESCAPE, 0);
    ProcessActions();
    EXPECT_TRUE(quitRequested);
}

TEST_F(Input, TapTakenByTheOpenConsoleIsNoPress) {
    Console::GetState().consoleOpen = true;
    KeyCallback(KEY_P, 1);  // typed into the input line
    KeyCallback(KEY_P, 0);
    EXPECT_FALSE(PressedThisFrame(KEY_P));
    Console::ClearLine();
}

TEST_F(Input, MovementScalesWithFrameTimeAndSpeedAndAddsUp) {
    Bind("CamMoveForward", KEY_W);
    Bind("CamMoveForward", 'I');
    Bind("CamMoveRight", KEY_D);
    Bind("CamMoveLeft", 'A');   // not held
    Bind("CamMoveUp", 'R');
    Bind("CamMoveDown", 'R');   // up and down on one key cancel
    KeyStates[KEY_W] = KeyStates['I'] = KeyStates[KEY_D] = KeyStates['R'] = 1;
    frameTime = 0.25f;
    movementSpeed = 40;
    ProcessActions();
    ExpectVector(mainCamera.Position(), {10, 0, 20});
    EXPECT_EQ(KeyStates[KEY_W], 1);  // movement keys stay held
}

TEST_F(Input, OneSecondOfHoldingMovesSpeedUnitsAtAnyFrameRate) {
    Bind("CamMoveBackward", 'S');
    KeyStates['S'] = 1;
    for (int frame = 0; frame < 60; ++frame) {
        frameTime = 1.0f / 60;
        ProcessActions();
    }
    ExpectVector(mainCamera.Position(), {0, 0, -100}, 1e-3f);
}

TEST_F(Input, MovementFollowsTheCameraAxes) {
    mainCamera.Rotate(90, 0, 1, 0, true);
    Bind("CamMoveForward", KEY_W);
    KeyStates[KEY_W] = 1;
    frameTime = 0.1f;
    ProcessActions();
    ExpectVector(mainCamera.Position(), {10, 0, 0});
}

TEST_F(Input, MouseMotionTurnsTheCameraAndIsConsumed) {
    Bind("CamPanLR", MOUSE_AXIS_X);
    MouseDeltas[0] = 100;  // ten degrees to the right
    ProcessActions();
    const float angle = 10 * float(M_PI) / 180;
    ExpectVector(mainCamera.Z(), {std::sin(angle), 0, std::cos(angle)});
    ExpectVector(mainCamera.Y(), {0, 1, 0});
    EXPECT_EQ(MouseDeltas[0], 0);

    Bind("CamPanUD", MOUSE_AXIS_Y);
    mainCamera.Init(0, 0, 0);
    MouseDeltas[1] = 300;  // thirty degrees down
    ProcessActions();
    ExpectVector(mainCamera.Z(), {0, -0.5f, std::sqrt(3.0f) / 2});
}

TEST_F(Input, RollTurnsAboutTheForwardAxis) {
    Bind("CamRoll", MOUSE_AXIS_WHEEL);
    MouseDeltas[2] = 900;
    ProcessActions();
    ExpectVector(mainCamera.Z(), {0, 0, 1});
    ExpectVector(mainCamera.X(), {0, 1, 0});
    EXPECT_EQ(MouseDeltas[2], 0);
}

TEST_F(Input, FreeCursorStopsTurningButStillClearsTheDeltas) {
    cursorFree = true;
    Bind("CamPanLR", MOUSE_AXIS_X);
    MouseDeltas[0] = 100;
    MouseDeltas[1] = 7;
    ProcessActions();
    ExpectVector(mainCamera.Z(), {0, 0, 1});
    EXPECT_EQ(MouseDeltas[0], 0);
    EXPECT_EQ(MouseDeltas[1], 0);
}

TEST_F(Input, TurnBoundToAKeyOrButtonDoesNothing) {
    Bind("CamPanLR", 'A');
    Bind("CamPanUD", MOUSE_BUTTON_RIGHT);
    Bind("CamRoll", kKeyStateCount + 5);
    KeyStates['A'] = KeyStates[MOUSE_BUTTON_RIGHT] = 1;
    MouseDeltas[0] = MouseDeltas[1] = MouseDeltas[2] = 40;
    ProcessActions();
    ExpectVector(mainCamera.Z(), {0, 0, 1});
    ExpectVector(mainCamera.Y(), {0, 1, 0});
}

TEST_F(Input, KeyActionsWithCodesOutsideTheTableNeverFire) {
    Bind("Quit", -3);
    Bind("Pause", kKeyStateCount);
    Bind("CamMoveForward", 1 << 20);
    frameTime = 1;
    ProcessActions();
    EXPECT_FALSE(quitRequested);
    EXPECT_FALSE(paused);
    ExpectVector(mainCamera.Position(), {0, 0, 0});
}

TEST_F(Input, UnknownActionNamesNeverMatch) {
    Bind("quit", KEY_ESCAPE);
    Bind("CamMoveforward", KEY_W);
    KeyStates[KEY_ESCAPE] = KeyStates[KEY_W] = 1;
    frameTime = 1;
    ProcessActions();
    EXPECT_FALSE(quitRequested);
    ExpectVector(mainCamera.Position(), {0, 0, 0});
}

struct SpeedCase {
    float value;
    const char* unit;
    float speed;
    const char* log;
};

TEST_F(Input, SetMovementSpeedConvertsAndReports) {
    const SpeedCase cases[] = {
        {36, "kmh", 36 * 0.277777f, "Movement speed set to 10.00mps = 36.00kmh = 22.37mph\n"},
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
        EXPECT_FLOAT_EQ(movementSpeed, c.speed) << c.unit;
        EXPECT_EQ(ConsoleLog(), c.log) << c.unit;
    }
}

}  // namespace
