// The frame's second half: frame rate, the 2D overlay and what is drawn in it.
//
// The overlay space is 100 x 100 units whatever the window's aspect ratio,
// with (0, 0) at the window's top-left corner and y growing downward.
#pragma once
#include <cstddef>

extern bool fpsEnabled;
extern char fpsText[80];
extern float framesPerSecond;

void EndFrame();
void BeginOverlay();  // 100 x 100 units, origin top-left, y downward
void EndOverlay();

// The frame-rate and triangle-rate line, cut to fit size characters.
void FormatFrameLine(char* out, size_t size, float fps, int triangles);
