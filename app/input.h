// Key and mouse state gathered by the window callbacks, and the per-frame
// evaluation of the bound actions.
#pragma once

constexpr int kKeyStateCount = 400;

extern unsigned char KeyStates[kKeyStateCount];
// 1 for every key and button pressed during the latest event poll, even if
// it was released again before a frame could see it held.
extern unsigned char KeyTaps[kKeyStateCount];
extern int MouseDeltas[3];  // horizontal, vertical, wheel
extern int lastMouseX, lastMouseY, lastWheel;
extern float movementSpeed;  // world units per second

// Callbacks in input codes (GLFW 2 numbering; the platform layer translates).
void KeyCallback(int key, int action);
void MouseButtonCallback(int button, int action);
void MousePosCallback(int x, int y);
void MouseWheelCallback(int position);
void WindowSizeCallback(int width, int height);

// Held now, or tapped during the latest event poll: what the actions that
// fire on a press (and the probe launch) look at.
bool PressedThisFrame(int code);
// Called just before the events are polled: taps count for one frame.
void ForgetKeyTaps();

int ProcessActions();
void SetMovementSpeed(float value, const char* unit);
