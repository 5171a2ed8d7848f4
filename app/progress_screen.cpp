// Drawing the progress of a long build straight to the window.
#include "app/progress_screen.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <cstdio>
#include "app/app_state.h"
#include "app/config.h"
#include "app/overlay.h"
#include "app/platform.h"
#include "console/font.h"
#include "resources/material_manager.h"
#include "resources/overlay_batch.h"

namespace {

// Bar in overlay units.
constexpr float kLeft = 20, kRight = 80, kTop = 48, kBottom = 52;

// True when any Quit binding uses the code.
bool IsQuitKey(int code) {
    for (const ActionBinding& binding : ActionMap::Bindings())
        if (binding.action == Action::Quit && binding.code == code) return true;
    return false;
}

}  // namespace

bool DrawProgressScreen(const char* phase, int percent) {
    // With no window the build just goes on.
    if (!Platform::Window()) return true;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    BeginOverlay();
    SetColor(0.25f, 0.25f, 0.3f, 1);
    OverlayBatch::AddQuad({kLeft, kTop, kRight, kBottom});
    SetColor(0.35f, 0.65f, 1, 1);
    OverlayBatch::AddQuad({kLeft, kTop, kLeft + (kRight - kLeft) * float(percent) / 100.0f, kBottom});
    SetColor(1, 1, 1, 1);
    char text[100];
    // snprintf cuts a long phase name to fit the 100 characters.
    snprintf(text, sizeof text, "Building terrain: %s  %d%%", phase, percent);
    Font::DrawText(text, kLeft, kTop - 4, 2.5f, false);
    EndOverlay();
    // This swaps through GLFW directly rather than through Platform::SwapBuffers, which would poll
    // events and run the input callbacks in the middle of the build.
    glfwSwapBuffers(Platform::Window());
    // Only a heard quit makes the screen ask the viewer to quit and the build to stop.
    if (!Platform::PollForQuit(IsQuitKey)) return true;
    SetQuitRequested(true);
    return false;
}
