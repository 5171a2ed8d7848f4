// What the drawing code and the land's vertex programs of data/ agree on:
// the program.local slots each program reads, and the fog's scale. The
// programs name the same slots in their header comments; a slot changes in
// both places or not at all.
#pragma once

// data/terrain.vsh, the resident map's patches.
enum MapProgramSlot {
    kMapOriginSlot = 0,  // (x, y, z, 0): the patch's or chunk's origin in grid units
    kMapScaleSlot = 1,   // (1 / map size, 8 / patch size, fog scale without log2(e), 1)
};

// data/land.vsh, streamed land's nodes.
enum LandProgramSlot {
    kLandOriginSlot = 0,      // (x, -camera y, z, 0): the node's first sample relative to the camera
    kLandStepSlot = 1,        // (metres east per column, metres north per row, skirt bottom, 0)
    kLandBlendSlot = 2,       // (1 / blend length, -blend start / blend length, least blend, 0)
    kLandTexelSlot = 3,       // (texels per grid step, half a texel) of the node's surface
    kLandFogSlot = 4,         // (fog scale, 0, 0, 1)
    kLandWireColourSlot = 5,  // the wireframe's colour
};
// data/land_globe.vsh, streamed land's nodes on the globe: the blend, texel,
// fog and wireframe slots as data/land.vsh's, and
enum GlobeLandProgramSlot {
    kGlobeCentreSlot = 0,    // (x, y, z, 0): the node's centre relative to the camera, frame axes
    kGlobeRotationSlot = 6,  // 6 to 8: the frame's east, up and north in ECEF
};

// The fog's exponent at the far plane, before the fog density: it grows
// with the squared distance, this many times the far plane's square.
constexpr float kFogAtFarPlane = 10.0f;
// The fragment programs raise 2, not e, to the fog's exponent: the scale
// carries log2(e) (data/terrain.vsh applies it itself).
constexpr float kLog2E = 1.4426950f;
