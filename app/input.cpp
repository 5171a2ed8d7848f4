#include "app/input.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/app_state.h"
#include "app/camera.h"
#include "app/config.h"
#include "app/platform.h"
#include "console/console.h"
#include "formats/key_codes.h"

unsigned char KeyStates[kKeyStateCount];
unsigned char KeyTaps[kKeyStateCount];
int MouseDeltas[3];
int lastMouseX, lastMouseY, lastWheel;
float movementSpeed = 100;

namespace {
constexpr float kDegreesPerMouseUnit = 0.1f;

bool IsStateCode(int code) { return code >= 0 && code < kKeyStateCount; }
bool IsAxisCode(int code) { return code >= MOUSE_AXIS_X && code <= MOUSE_AXIS_WHEEL; }

// A switching action fires once per press, also for a press released
// before the frame saw it held: it clears the key and the tap it read.
bool TakePress(int code) {
    if (!PressedThisFrame(code)) return false;
    KeyStates[code] = 0;
    KeyTaps[code] = 0;
    return true;
}

bool Held(int code) { return IsStateCode(code) && KeyStates[code]; }

struct Motion {
    float move[3] = {0, 0, 0};  // right, up, forward
    float panLR = 0, panUD = 0, roll = 0;
};

// Only the mouse axes turn the camera: a turn action bound to a key or
// button code does nothing.
void AddTurn(float& sum, int code) {
    if (!cursorFree && IsAxisCode(code) && MouseDeltas[code] != 0)
        sum += float(MouseDeltas[code]) * kDegreesPerMouseUnit;
}

void ApplyBinding(const ActionBinding& binding, Motion& motion) {
    const std::string& name = binding.action;
    const int code = binding.code;
    if (name == "Console") {
        if (TakePress(code)) Console::GetState().consoleOpen = !Console::GetState().consoleOpen;
    } else if (name == "FreeCursor") {
        if (TakePress(code)) {
            cursorFree = !cursorFree;
            Platform::SetCursorCaptured(!cursorFree);
        }
    } else if (name == "Pause") {
        if (TakePress(code)) paused = !paused;
    } else if (name == "CamMoveRight") {
        if (Held(code)) motion.move[0] += 1;
    } else if (name == "CamMoveLeft") {
        if (Held(code)) motion.move[0] -= 1;
    } else if (name == "CamMoveUp") {
        if (Held(code)) motion.move[1] += 1;
    } else if (name == "CamMoveDown") {
        if (Held(code)) motion.move[1] -= 1;
    } else if (name == "CamMoveForward") {
        if (Held(code)) motion.move[2] += 1;
    } else if (name == "CamMoveBackward") {
        if (Held(code)) motion.move[2] -= 1;
    } else if (name == "CamPanLR") {
        AddTurn(motion.panLR, code);
    } else if (name == "CamPanUD") {
        AddTurn(motion.panUD, code);
    } else if (name == "CamRoll") {
        AddTurn(motion.roll, code);
    }
}
}  // namespace

void KeyCallback(int key, int action) {
    if (!IsStateCode(key)) return;
    if (action == 0) {
        KeyStates[key] = 0;
        return;
    }
    if (Console::GetState().consoleOpen && Console::KeyPressed(key)) return;
    KeyStates[key] = 1;
    KeyTaps[key] = 1;
}

void MouseButtonCallback(int button, int action) {
    const int code = MOUSE_BUTTON_LEFT + button;
    if (button < 0 || !IsStateCode(code)) return;
    KeyStates[code] = (unsigned char)action;
    if (action != 0) KeyTaps[code] = 1;
}

bool PressedThisFrame(int code) { return IsStateCode(code) && (KeyStates[code] || KeyTaps[code]); }

void ForgetKeyTaps() { memset(KeyTaps, 0, sizeof KeyTaps); }

void MousePosCallback(int x, int y) {
    MouseDeltas[MOUSE_AXIS_X] = x - lastMouseX;
    lastMouseX = x;
    MouseDeltas[MOUSE_AXIS_Y] = y - lastMouseY;
    lastMouseY = y;
}

void MouseWheelCallback(int position) {
    MouseDeltas[MOUSE_AXIS_WHEEL] = position - lastWheel;
    lastWheel = position;
}

void WindowSizeCallback(int, int) {
    // The window keeps its configured size, so viewport and projection stay valid.
    Platform::SetWindowSize(ConfigTable::Get("ScreenX"), ConfigTable::Get("ScreenY"));
}

int ProcessActions() {
    Motion motion;
    for (const ActionBinding& binding : ActionMap) {
        if (binding.action == "Quit") {
            if (TakePress(binding.code)) {
                quitRequested = true;
                return 0;
            }
            continue;
        }
        ApplyBinding(binding, motion);
    }
    if (motion.panLR != 0) mainCamera.Rotate(motion.panLR, 0, 1, 0, true);
    if (motion.panUD != 0) mainCamera.Rotate(motion.panUD, 1, 0, 0, false);
    if (motion.roll != 0) mainCamera.Rotate(motion.roll, 0, 0, 1, false);
    const float* m = motion.move;
    mainCamera.Move(m[0] * frameTime * movementSpeed, m[1] * frameTime * movementSpeed,
                    m[2] * frameTime * movementSpeed, 1);
    memset(MouseDeltas, 0, sizeof MouseDeltas);
    return 0;
}

void SetMovementSpeed(float value, const char* unit) {
    if (!std::isfinite(value)) {
        Console::Print("ERROR: Movement speed needs a finite number!\n");
        return;
    }
    if (strcmp(unit, "kmh") == 0)
        value *= 0.277777f;
    else if (strcmp(unit, "mph") == 0)
        value *= 0.44704f;
    else if (strcmp(unit, "mps") != 0)
        Console::Print("Unknown unit, defaulting to mps (use 'kmh', 'mph' or 'mps')!\n");
    movementSpeed = value;
    Console::Printf(100, "Movement speed set to %.2fmps = %.2fkmh = %.2fmph\n", value, value * 3.6f,
                    value * 2.2369363f);
}
