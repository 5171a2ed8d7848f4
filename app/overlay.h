// The frame's second half: frame rate, the 2D overlay and what is drawn in it.
#pragma once

extern bool fpsEnabled;
extern char fpsText[80];
extern float framesPerSecond;

void EndFrame();
void BeginOverlay();  // 100 x 100 units, origin top-left, y downward
void EndOverlay();
