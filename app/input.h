// Key and mouse state gathered by the window callbacks, and the per-frame
// evaluation of the bound actions.
#pragma once

constexpr int kKeyStateCount = 400;

extern unsigned char KeyStates[kKeyStateCount];
extern int MouseDeltas[3];  // horizontal, vertical, wheel
extern int lastMouseX, lastMouseY, lastWheel;
extern float movementSpeed;  // world units per second

// Callbacks in input codes (GLFW 2 numbering; the platform layer translates).
void KeyCallback(int key, int action);
void MouseButtonCallback(int button, int action);
void MousePosCallback(int x, int y);
void MouseWheelCallback(int position);
void WindowSizeCallback(int width, int height);

int ProcessActions();
void SetMovementSpeed(float value, const char* unit);
