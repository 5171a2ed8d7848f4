// Key and mouse state gathered by the window callbacks, and the per-frame
// evaluation of the bound actions.
//
// The state is one record in input.cpp: only this module writes it (through
// the callbacks and the functions below); everyone else reads it.
#pragma once
#include "base/earth.h"
#include "formats/key_codes.h"

constexpr int kKeyStateCount = 400;
// Saves a screenshot: a fixed key, not an action of config.cfg.
constexpr int kScreenshotKey = KEY_F1 + 11;

struct InputState {
    unsigned char KeyStates[kKeyStateCount] = {};
    // The presses (up to 255) of every key and button during the latest event
    // poll, even if it was released again before a frame could see it held;
    // a held key's repeats are none.
    unsigned char KeyTaps[kKeyStateCount] = {};
    int MouseDeltas[3] = {};  // horizontal, vertical, wheel
    int lastMouseX = 0, lastMouseY = 0, lastWheel = 0;
    int pressX = 0, pressY = 0;  // the cursor at the latest press of a key or button
    float movementSpeed = 100;   // world units per second
    // setmovementspeed fixed the speed: on the globe it does not follow the height.
    bool speedFixed = false;
    bool cursorFree = false;  // mouse cursor shown and released: it turns nothing
};

const InputState& GetInput();

// Callbacks in input codes (GLFW 2 numbering; the platform layer translates).
void KeyCallback(int key, int action);
void MouseButtonCallback(int button, int action);
void MousePosCallback(int x, int y);
void MouseWheelCallback(int position);
void WindowSizeCallback(int width, int height);

// A press or release that reaches the key states (the console did not take it).
void RecordKey(int code, bool down);
// Held now, or tapped during the latest event poll: what the actions that
// fire on a press (and the probe launch) look at.
bool PressedThisFrame(int code);
// What fires once per press (the switching actions, the screenshot key),
// also for a press released before the frame saw it held: true once, and
// the key's state and tap are cleared.
bool TakeKeyPress(int code);
// Called just before the events are polled: taps count for one frame.
void ForgetKeyTaps();
// No key held or tapped and no motion: the state start-up begins from.
void ClearKeysAndMotion();
// Where the next mouse and wheel reports are measured from.
void AnchorMouse(int x, int y);
void AnchorWheel(int position);
// The record only: whoever frees the cursor also tells the platform layer.
void SetCursorFree(bool free);

// How the keys and the mouse steer over land on the globe: the mouse turns
// the view about the local vertical, the camera keeps level as it moves
// (the vertical it left turned into the one it reached), and unless
// setmovementspeed fixed the speed it follows the height above the ground.
struct GlobeSteering {
    EarthFrame frame;
    float speedByHeight = 0;  // metres a second
};

// Evaluates every binding of the action map with the input gathered since
// the last frame; movement covers frameTime seconds. Without globe the
// steering is flat: about the world's y axis, at movementSpeed.
void ProcessActions(float frameTime, const GlobeSteering* globe = nullptr);
// Fixes the speed, also on the globe.
void SetMovementSpeed(float value, const char* unit);
// Land on the globe opened: the speed follows the height again (the
// start-up script's speed is the flat map's).
void LetSpeedFollowHeight();
