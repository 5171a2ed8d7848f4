// Level of detail: the height error each level of a patch would cause,
// measured once per build, and the rules that choose a visible patch's
// level every frame. Level 0 draws every sample; level 2 log2(patchSize)
// draws the patch as two triangles. The rules are pure functions of their
// inputs, so any source of land with per-level errors can use them.
#pragma once
#include <cstdint>
#include <vector>

#include "base/int_math.h"

// Levels of a patch of this size: every halving of its side, and the steps
// between them.
inline int LevelCount(int patchSize) { return 2 * Log2(patchSize) + 1; }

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
// The same for many patches, four at a time and on every core, reporting
// the build's progress: patch k's lowest sample is origins[k] and its
// errors go to errors[k].
void MeasureManyPatchErrors(const uint16_t* heightmap, int w, int patchSize, int lodCount,
                            const std::vector<PatchOrigin>& origins, const std::vector<float*>& errors);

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

// How each visible patch gets its level. One value carries both console
// switches, per-patch selection ("teruselod") and the distance rule instead
// of the error rule ("terloddistance"): while the level is fixed it still
// remembers which rule comes back, and the distance switch still flips it.
enum class LodMode : uint8_t {
    ErrorRule,              // per patch, from its errors and its distance
    DistanceRule,           // per patch, from its distance alone
    FixedThenErrorRule,     // every patch at the fixed level
    FixedThenDistanceRule,  // every patch at the fixed level
};

bool SelectsPerPatch(LodMode mode);
// The distance switch's state, whether or not selection is per patch.
bool PrefersDistanceRule(LodMode mode);
LodMode ToggledSelection(LodMode mode);
LodMode ToggledDistanceRule(LodMode mode);

// The level rules in force; they outlive every map.
struct LodRules {
    LodMode mode = LodMode::ErrorRule;
    int fixedLod = 0;            // every patch's level while selection is not per patch
    float lodThreshold = 0.45f;  // error allowed per unit of distance
    float lodStep = 25.0f;       // widening of the distance bands
};

// Remakes the bands when the step or the level count has changed since.
void RefreshDistanceBands(DistanceBands& bands, float lodStep, int lodCount);
// The level a visible patch gets this frame, from the level it had, its
// errors and its squared distance to the eye; under the distance rule the
// bands must be fresh.
int ChooseLevel(const LodRules& rules, const DistanceBands& bands, int current, const float* errors, int lodCount,
                float d2);
