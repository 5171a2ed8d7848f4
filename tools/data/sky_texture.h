// The sky cube map: a gradient from the fog-coloured horizon to a deep
// zenith, a sun glow and drifting clouds. Every texel is painted from its
// own world direction, so the faces meet without seams and y is up.
#pragma once

#include "tools/data/dds_writer.h"

struct Direction {
    float x, y, z;  // world space, y up; not normalised
};

// The world direction of the texel centre at s, t (0..1, t = 0 is the first
// row uploaded) of a face, by OpenGL's cube-map face selection rules.
Direction CubeTexelDirection(CubeFace face, float s, float t);

// The sky seen along a direction.
Rgba SkyColour(Direction direction);

// Six faces of faceSize × faceSize texels, indexed by CubeFace.
CubeFaces PaintSky(int faceSize);
