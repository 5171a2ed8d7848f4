// The frame's second half: frame rate, the 2D overlay and what is drawn in it.
//
// The overlay space is 100 x 100 units whatever the window's aspect ratio,
// with (0, 0) at the window's top-left corner and y growing downward. The
// frame rate and its line are one record in overlay.cpp.
#pragma once
#include <cstddef>

// Whether the frame-rate line is refreshed; switched off, it keeps its last text.
bool FpsEnabled();
void SetFpsEnabled(bool enabled);
const char* FpsText();
float FramesPerSecond();

struct LandFrameStats;
// The line beside the frame rate's while streamed land is shown: the error
// on screen in effect (the triangle budget's) against the finest asked for;
// empty for land that has no such error (the resident map, no land).
void FormatLandLine(const LandFrameStats& land, float finestPixelError);
const char* LandLine();

// The line that names the console's key (an input code of config.cfg),
// drawn while the console is closed from now on; empty, and not drawn, for
// a code that is no key or button (0, the "no key" of KeyOf, is an axis).
void ShowConsoleKeyLine(int code);
const char* ConsoleKeyLine();

void EndFrame();
void BeginOverlay();  // 100 x 100 units, origin top-left, y downward
void EndOverlay();    // draws what the overlay's batch still holds

// The frame-rate and triangle-rate line, cut to fit size characters.
void FormatFrameLine(char* out, size_t size, float fps, int triangles);
