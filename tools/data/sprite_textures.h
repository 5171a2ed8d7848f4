// Small pictures of the interface and the demonstration scene: the console
// background, the animation strip, the quadtree marker and the particle
// spark.
#pragma once

#include "formats/sprite_atlas.h"
#include "tools/data/image.h"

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
