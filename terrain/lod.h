// Level of detail: the height error each level of a patch would cause,
// measured once per build, and the rules that choose a visible patch's
// level every frame. Level 0 draws every sample; level 2 log2(patchSize)
// draws the patch as two triangles.
#pragma once
#include <cstdint>

// Errors of every level of the patch whose lowest sample is (originX,
// originZ), in raw height units, into errors[0 .. lodCount - 1] (which start
// at 0 and only grow). w is the heightmap's row length.
void MeasurePatchErrors(const uint16_t* heightmap, int w, int patchSize, int originX, int originZ, int lodCount,
                        float* errors);
// The same for four patches at once (lowest samples (x, z) in grid units),
// with the same results.
struct PatchOrigin {
    int x, z;
};
void MeasureFourPatchErrors(const uint16_t* heightmap, int w, int patchSize, const PatchOrigin (&origins)[4],
                            int lodCount, float* const (&errors)[4]);

// The error rule: at most one level per frame from `current` toward the
// level whose error fits the allowed error (threshold times distance).
int ErrorRuleLevel(int current, const float* errors, int lodCount, float allowed);
// The level the error rule settles on, frame after frame, at one distance.
int ErrorRuleSettledLevel(int current, const float* errors, int lodCount, float allowed);

// Squared bounds of the distance rule's bands for a step and level count; a
// negative entry ends the bands.
struct DistanceBands {
    float step = 0;
    int count = 0;
    double bound2[16] = {};
};
void MakeDistanceBands(DistanceBands& bands, float lodStep, int lodCount);
// The distance rule: the first band whose bound lies beyond the squared
// distance, the last level beyond them all.
int DistanceLevel(const DistanceBands& bands, float d2);
