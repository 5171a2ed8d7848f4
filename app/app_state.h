// The frame loop's own state, shared with the actions, the overlay, the
// demonstration scene and the console commands: whether the run ends after
// this frame, the probe's pause, the measured frame time, the frame's
// triangle count and the external view. One record, in app_state.cpp.
#pragma once

bool QuitRequested();  // the loop ends after the current frame
void SetQuitRequested(bool quit);

bool Paused();  // freezes only the test object's probe
void SetPaused(bool paused);

float FrameTime();  // seconds between the last two frame starts
// Laps the frame timer: the time since the last lap becomes the frame time.
float MeasureFrameTime();
void RestartFrameTimer();

int TriangleCount();  // primitives drawn in the current frame
void SetTriangleCount(int count);

bool ExternalCameraEnabled();  // scene seen from a fixed outside camera
void SetExternalCameraEnabled(bool enabled);
