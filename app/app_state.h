// Process-wide flags and figures of the frame loop, shared by the shell,
// the console commands and the drawers.
#pragma once

extern bool quitRequested;          // the loop ends after the current frame
extern bool paused;                 // freezes only the test object's probe
extern bool cursorFree;             // mouse cursor shown and released
extern float frameTime;             // seconds between the last two frame starts
extern int triangleCount;           // primitives drawn in the current frame
extern bool externalCameraEnabled;  // scene seen from a fixed outside camera
