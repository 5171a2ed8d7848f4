/*
 * Ends each frame: counts the frame rate, then draws the 2D overlay between BeginOverlay and
 * EndOverlay, which push and pop the matrices and flush the overlay batch. In between go the
 * frame-rate line, the land-error line, the readout's and the measure's lines, the profilers, the
 * console key's line and the console. The texts are kept in file-wide buffers that other code sets
 * between frames through FormatLandLine, ShowConsoleKeyLine and SetFpsEnabled.
 */
#include "app/overlay.h"

#include <GL/glew.h>
#include <cstdio>
#include <string>
#include "app/app_state.h"
#include "app/camera.h"
#include "app/land_readout.h"
#include "app/measure.h"
#include "app/profiler.h"
#include "base/timer.h"
#include "console/console.h"
#include "console/font.h"
#include "formats/config_file.h"
#include "resources/material_manager.h"
#include "resources/overlay_batch.h"
#include "terrain/land.h"

using MaterialManager::Capability;

namespace {

struct FrameRate {
    Timer timer;
    bool started = false;
    float frames = 0;
    float framesPerSecond = 0;
    bool fpsEnabled = true;
    char fpsText[80] = "Fps: measuring";
};

FrameRate frameRate;
constexpr float kReadingLineHeight = 2.4f;
char landLine[96] = "";
std::string consoleKeyLine;

// Averaged over an interval just over one second, refreshed about once a second.
void CountFrameRate() {
    if (!frameRate.started) {
        frameRate.timer.Start();
        frameRate.started = true;
    }
    frameRate.frames += 1;
    if (frameRate.timer.Peek() > 1.0f) {
        frameRate.framesPerSecond = frameRate.frames / frameRate.timer.Lap();
        frameRate.frames = 0;
    }
}

}  // namespace

bool FpsEnabled() { return frameRate.fpsEnabled; }
void SetFpsEnabled(bool enabled) { frameRate.fpsEnabled = enabled; }
const char* FpsText() { return frameRate.fpsText; }
float FramesPerSecond() { return frameRate.framesPerSecond; }

void FormatLandLine(const LandFrameStats& land, float finestPixelError) {
    // No error in effect gives an empty line, which EndFrame does not draw.
    if (land.pixelError <= 0) {
        landLine[0] = '\0';
        return;
    }
    std::snprintf(landLine, sizeof landLine, "Land error: %.2f px (finest %.2f)", static_cast<double>(land.pixelError),
                  static_cast<double>(finestPixelError));
}
const char* LandLine() { return landLine; }

void ShowConsoleKeyLine(int code) {
    // Only a code that fires on press gets a line; any other code empties it.
    const KeyName* key = FiresOnPress(code) ? FindKeyByCode(code) : nullptr;
    consoleKeyLine = key ? std::string("Press ") + key->readable + " for the console" : "";
}
const char* ConsoleKeyLine() { return consoleKeyLine.c_str(); }

void FormatFrameLine(char* out, size_t size, float fps, int triangles) {
    // Two million triangles at 60 fps gives 120.00 MTri/s.
    const float megaTrianglesPerSecond = static_cast<float>(triangles) * fps / 1000000;
    std::snprintf(out, size, "Fps: %.2f   Tris: %d  (%.2f MTri/s)", static_cast<double>(fps), triangles,
                  static_cast<double>(megaTrianglesPerSecond));
}

void BeginOverlay() {
    // x 0..100 -> -1..+1, y 0..100 -> +1..-1.
    static const GLfloat projection[16] = {0.02f, 0, 0, 0, 0, -0.02f, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1};
    glMatrixMode(GL_PROJECTION);
    // Both matrices are pushed, so EndOverlay's pops leave the 3D view as it was.
    glPushMatrix();
    glLoadMatrixf(projection);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    MaterialManager::EnableBlend();
    MaterialManager::SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    MaterialManager::Disable(Capability::DepthTest);
    // Whatever was added outside an overlay has no place in this one.
    OverlayBatch::Clear();
}

void EndOverlay() {
    // Drawn before the pops, while the overlay projection is still loaded.
    OverlayBatch::Draw();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    MaterialManager::Enable(Capability::DepthTest);
    MaterialManager::DisableBlend();
}

namespace {

bool ConsoleKeyLineShown() { return !consoleKeyLine.empty() && !Console::GetState().consoleOpen; }

// The readout's lines at the bottom (above the console key's line), the
// measure's above them.
void DrawLandReadings() {
    const std::vector<std::string>& lines = ReadoutLines();
    // One extra line is kept free when the key line shows; the += steps below the top before each
    // line, so two lines with the key line sit at 92.5 and 94.9.
    const float top = 97.3f - kReadingLineHeight * float(lines.size() + ConsoleKeyLineShown());
    float y = top;
    for (const std::string& line : lines) Font::DrawText(line, 0.5f, y += kReadingLineHeight, 2, false);
    DrawMeasureOverlay(top, kReadingLineHeight);
    if (!ReadoutAtCentre()) return;
    SetColor(1, 1, 1, 0.8f);
    // A small cross at the screen's centre, marking the point read while the mouse steers.
    OverlayBatch::AddLine(49, 50, 51, 50);
    OverlayBatch::AddLine(50, 48.7f, 50, 51.3f);
    SetColor(1, 1, 1, 1);
}

}  // namespace

void EndFrame() {
    CountFrameRate();
    // Drawn in 3D, before the overlay projection is loaded.
    if (ExternalCameraEnabled()) MainCamera().DrawFrustum(0);
    BeginOverlay();
    // When disabled, the last text is drawn unchanged.
    if (frameRate.fpsEnabled)
        FormatFrameLine(frameRate.fpsText, sizeof frameRate.fpsText, frameRate.framesPerSecond, TriangleCount());
    Font::DrawText(frameRate.fpsText, 0.5f, 0.5f, 2, false);
    if (LandLine()[0] != '\0') Font::DrawText(LandLine(), 50.0f, 0.5f, 2, false);
    DrawLandReadings();
    Profiler::DrawAll();
    if (ConsoleKeyLineShown()) Font::DrawPlainText(consoleKeyLine, 0.5f, 97.5f, 2);
    // Last, so the console covers everything else.
    if (Console::GetState().consoleOpen) Console::Draw();
    EndOverlay();
}
