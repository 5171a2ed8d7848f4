// Small pictures of the interface and the demonstration scene: the console
// background, the animation strip, the quadtree marker and the particle
// spark.
#pragma once

#include "tools/data/image.h"

// Animation strip layout: frames of 128 × 69 texels stacked in one column
// of a 128 × 2048 atlas, frame k starting at row 69·k.
constexpr int kAnimationFrames = 29;
constexpr int kAnimationFrameWidth = 128;
constexpr int kAnimationFrameHeight = 69;
constexpr int kAnimationAtlasWidth = 128;
constexpr int kAnimationAtlasHeight = 2048;

// Dark blue panel with a faint texture and a lighter rim ("console.dds").
Image PaintConsoleBackground(int size);

// One loop of a spinning, pulsing emblem; the rows below the last frame are
// transparent ("ani.dds").
Image PaintAnimationAtlas();

// A lit ball, opaque inside its circle and transparent outside ("sphere.dds").
Image PaintSphereMarker(int size);

// A soft round glow, bright in the centre and fading to black and
// transparent at the rim ("spark.tga").
Image PaintSpark(int size);
