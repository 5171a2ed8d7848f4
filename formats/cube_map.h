// Cube maps in DDS files: the order in which the six faces are stored.
#pragma once

#include <array>

// Faces in OpenGL's target order: GL_TEXTURE_CUBE_MAP_POSITIVE_X + face.
enum CubeFace { PositiveX, NegativeX, PositiveY, NegativeY, PositiveZ, NegativeZ };

// The viewer gives the i-th stored face to this target, which is not the
// usual +X, -X, +Y, -Y, +Z, -Z.
constexpr std::array<CubeFace, 6> kStoredFaceOrder = {NegativeX, PositiveZ, PositiveX, NegativeZ, NegativeY, PositiveY};
