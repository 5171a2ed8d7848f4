/*
 * Keeps the frame loop's one record in an anonymous namespace and exposes each field through plain
 * getters and setters, so every caller shares it. The only derived value is the frame time:
 * MeasureFrameTime stores a lap of a timer that is started when the record is built, before main.
 * RestartFrameTimer starts that timer again, so the next lap is measured from that call.
 */
#include "app/app_state.h"

#include "base/timer.h"

namespace {

struct FrameLoopState {
    bool quitRequested = false;
    bool paused = false;
    float frameTime = 0;
    int triangleCount = 0;
    bool externalCameraEnabled = false;
    Timer frameTimer;
};

FrameLoopState StartedState() {
    FrameLoopState state;
    state.frameTimer.Start();
    return state;
}

// Built before main, so the first frame's lap is measured from program start.
FrameLoopState frameLoop = StartedState();

}  // namespace

bool QuitRequested() { return frameLoop.quitRequested; }
void SetQuitRequested(bool quit) { frameLoop.quitRequested = quit; }

bool Paused() { return frameLoop.paused; }
void SetPaused(bool paused) { frameLoop.paused = paused; }

float FrameTime() { return frameLoop.frameTime; }

float MeasureFrameTime() {
    frameLoop.frameTime = frameLoop.frameTimer.Lap();
    return frameLoop.frameTime;
}

void RestartFrameTimer() { frameLoop.frameTimer.Start(); }

int TriangleCount() { return frameLoop.triangleCount; }
void SetTriangleCount(int count) { frameLoop.triangleCount = count; }

bool ExternalCameraEnabled() { return frameLoop.externalCameraEnabled; }
void SetExternalCameraEnabled(bool enabled) { frameLoop.externalCameraEnabled = enabled; }
