#include "app/app_state.h"

#include "base/timer.h"

namespace {
Timer StartedTimer() {
    Timer timer;
    timer.Start();
    return timer;
}
}  // namespace

bool quitRequested = false;
bool paused = false;
bool cursorFree = false;
float frameTime = 0;
int triangleCount = 0;
bool externalCameraEnabled = false;

// Runs before main, so the first frame's lap is measured from program start.
Timer frameTimer = StartedTimer();
