// Level of detail: the per-patch height errors of every level, the rules
// that choose a level from them or from the distance, and the mode that
// says which rule is in force.
#include "terrain/lod.h"

#include <cmath>
#include <cstddef>
#include "terrain/build_progress.h"
#include "terrain/build_workers.h"

namespace {

// The measurement runs on one patch (float) or on four patches side by side
// in the lanes of a vector: every lane does the same arithmetic in the same
// order as one patch alone, so the errors are the same to the last bit.
typedef float FourLanes __attribute__((vector_size(16)));
typedef int32_t FourLaneBits __attribute__((vector_size(16)));

float Abs(float value) { return std::fabs(value); }
FourLanes Abs(FourLanes value) { return FourLanes(FourLaneBits(value) & 0x7fffffff); }

template <typename T>
struct Lanes;
template <>
struct Lanes<float> {
    static constexpr int kCount = 1;
    static float Load(const uint16_t* const* bases, size_t offset) { return float(bases[0][offset]); }
    static float Lane(float value, int) { return value; }
};
template <>
struct Lanes<FourLanes> {
    static constexpr int kCount = 4;
    static FourLanes Load(const uint16_t* const* bases, size_t offset) {
        return FourLanes{float(bases[0][offset]), float(bases[1][offset]), float(bases[2][offset]),
                         float(bases[3][offset])};
    }
    static float Lane(FourLanes value, int lane) { return value[lane]; }
};

template <typename T>
struct Cell {
    T h00, h10, h01, h11, hc;  // corners (low/high x, low/high z) and centre
};

// The cell drawn as two triangles; even cells (q + r) split from H10 to H01.
template <typename T>
T TwoTriangleSurface(const Cell<T>& c, bool evenCell, float fx, float fz) {
    if (evenCell) {
        if (fz <= 1 - fx) return c.h00 + (c.h10 - c.h00) * fx + (c.h01 - c.h00) * fz;
        return c.h11 + (c.h01 - c.h11) * (1 - fx) + (c.h10 - c.h11) * (1 - fz);
    }
    if (fz >= fx) return c.h01 + (c.h11 - c.h01) * fx + (c.h00 - c.h01) * (1 - fz);
    return c.h10 + (c.h00 - c.h10) * (1 - fx) + (c.h11 - c.h10) * fz;
}

// The cell drawn as four triangles meeting at its centre sample.
template <typename T>
T FourTriangleSurface(const Cell<T>& c, float fx, float fz) {
    if (fz >= fx) {
        if (fz <= 1 - fx) return c.h00 + (c.h01 - c.h00) * fz + 2 * fx * (c.hc - (c.h00 + c.h01) / 2);
        return c.h01 + (c.h11 - c.h01) * fx + 2 * (1 - fz) * (c.hc - (c.h01 + c.h11) / 2);
    }
    if (fz <= 1 - fx) return c.h00 + (c.h10 - c.h00) * fx + 2 * fz * (c.hc - (c.h00 + c.h10) / 2);
    return c.h10 + (c.h11 - c.h10) * fz + 2 * (1 - fx) * (c.hc - (c.h10 + c.h11) / 2);
}

// Errors of levels 2a - 1 and 2a of the patches whose lowest samples are
// at origins[lane], cells of side s = 2^a.
template <typename T>
void MeasureLevelPair(const uint16_t* heightmap, int w, int patchSize, const PatchOrigin* origins, int a,
                      float* const* errors) {
    using L = Lanes<T>;
    const int s = 1 << a, m = patchSize / s;
    T e2 = T{}, e4 = T{};
    for (int r = 0; r < m; ++r)
        for (int q = 0; q < m; ++q) {
            const uint16_t* base[L::kCount];
            for (int lane = 0; lane < L::kCount; ++lane)
                base[lane] = heightmap + size_t(origins[lane].z + r * s) * w + origins[lane].x + q * s;
            const Cell<T> c{L::Load(base, 0), L::Load(base, s), L::Load(base, size_t(s) * w),
                            L::Load(base, size_t(s) * w + s), L::Load(base, size_t(s / 2) * w + s / 2)};
            const bool evenCell = (q + r) % 2 == 0;
            for (int v = 0; v <= s; ++v)
                for (int u = 0; u <= s; ++u) {
                    const T sample = L::Load(base, size_t(v) * w + u);
                    const float fx = float(u) / float(s), fz = float(v) / float(s);
                    e2 += Abs(TwoTriangleSurface(c, evenCell, fx, fz) - sample);
                    e4 += Abs(FourTriangleSurface(c, fx, fz) - sample);
                }
        }
    const float samples = float(patchSize + 1) * float(patchSize + 1);
    for (int lane = 0; lane < L::kCount; ++lane) {
        errors[lane][2 * a] = std::fmax(errors[lane][2 * a], L::Lane(e2, lane) / samples);
        errors[lane][2 * a - 1] = std::fmax(errors[lane][2 * a - 1], L::Lane(e4, lane) / samples);
    }
}

}  // namespace

void MeasurePatchErrors(const uint16_t* heightmap, int w, int patchSize, int originX, int originZ, int lodCount,
                        float* errors) {
    const PatchOrigin origin{originX, originZ};
    for (int a = 1; a <= lodCount / 2; ++a) MeasureLevelPair<float>(heightmap, w, patchSize, &origin, a, &errors);
}

void MeasureFourPatchErrors(const uint16_t* heightmap, int w, int patchSize, const PatchOrigin (&origins)[4],
                            int lodCount, float* const (&errors)[4]) {
    for (int a = 1; a <= lodCount / 2; ++a) MeasureLevelPair<FourLanes>(heightmap, w, patchSize, origins, a, errors);
}

void MeasureManyPatchErrors(const uint16_t* heightmap, int w, int patchSize, int lodCount,
                            const std::vector<PatchOrigin>& origins, const std::vector<float*>& errors) {
    // Each patch reads the heightmap and writes only its own errors: slices
    // on every core, four patches at a time.
    ForEachInParallel(int(origins.size()), [&](int begin, int end) {
        int k = begin;
        for (; k + 4 <= end; k += 4) {
            // The calling thread's slice stands for all of them.
            if ((k - begin) % 256 == 0) BuildProgress::Advance(double(k - begin) / (end - begin));
            const PatchOrigin four[4] = {origins[k], origins[k + 1], origins[k + 2], origins[k + 3]};
            float* const fourErrors[4] = {errors[k], errors[k + 1], errors[k + 2], errors[k + 3]};
            MeasureFourPatchErrors(heightmap, w, patchSize, four, lodCount, fourErrors);
        }
        for (; k < end; ++k)
            MeasurePatchErrors(heightmap, w, patchSize, origins[k].x, origins[k].z, lodCount, errors[k]);
    });
}

int ErrorRuleLevel(int current, const float* errors, int lodCount, float allowed) {
    if (current > 0 && errors[current] > allowed) return current - 1;
    if (current < lodCount - 1 && allowed > errors[current + 1]) return current + 1;
    return current;
}

int ErrorRuleSettledLevel(int current, const float* errors, int lodCount, float allowed) {
    // A step up needs the next level's error below the allowed one, which
    // rules out a step back down from there (and the other way round): the
    // walk keeps one direction and ends within lodCount steps.
    for (int next; (next = ErrorRuleLevel(current, errors, lodCount, allowed)) != current;) current = next;
    return current;
}

// Bands end at 100, 100 + 2 step, ... Bounds are kept in doubles so a huge
// step cannot overflow; once a shrinking (negative) step brings a bound to 0
// or below, no later band can hold.
void MakeDistanceBands(DistanceBands& bands, float lodStep, int lodCount) {
    bands.step = lodStep;
    bands.count = lodCount;
    double bound = 100;
    for (int i = 0; i < lodCount; ++i) {
        bands.bound2[i] = bound > 0 ? bound * bound : -1;
        if (bound > 0) bound += std::trunc((i + 2) * double(lodStep));
    }
}

int DistanceLevel(const DistanceBands& bands, float d2) {
    for (int i = 0; i < bands.count; ++i) {
        if (bands.bound2[i] < 0) break;
        if (bands.bound2[i] > d2) return i;
    }
    return bands.count - 1;
}

bool SelectsPerPatch(LodMode mode) { return mode == LodMode::ErrorRule || mode == LodMode::DistanceRule; }

bool PrefersDistanceRule(LodMode mode) {
    return mode == LodMode::DistanceRule || mode == LodMode::FixedThenDistanceRule;
}

namespace {

LodMode ModeOf(bool perPatch, bool distanceRule) {
    if (perPatch) return distanceRule ? LodMode::DistanceRule : LodMode::ErrorRule;
    return distanceRule ? LodMode::FixedThenDistanceRule : LodMode::FixedThenErrorRule;
}

}  // namespace

LodMode ToggledSelection(LodMode mode) { return ModeOf(!SelectsPerPatch(mode), PrefersDistanceRule(mode)); }

LodMode ToggledDistanceRule(LodMode mode) { return ModeOf(SelectsPerPatch(mode), !PrefersDistanceRule(mode)); }

void RefreshDistanceBands(DistanceBands& bands, float lodStep, int lodCount) {
    if (bands.step != lodStep || bands.count != lodCount) MakeDistanceBands(bands, lodStep, lodCount);
}

int ChooseLevel(const LodRules& rules, const DistanceBands& bands, int current, const float* errors, int lodCount,
                float d2) {
    switch (rules.mode) {
        case LodMode::ErrorRule: return ErrorRuleLevel(current, errors, lodCount, rules.lodThreshold * std::sqrt(d2));
        case LodMode::DistanceRule: return DistanceLevel(bands, d2);
        default: return rules.fixedLod;
    }
}
