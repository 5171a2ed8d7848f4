// Level of detail: the per-patch height errors of every level and the rules
// that choose a level from them or from the distance.
#include "terrain/lod.h"

#include <cmath>
#include <cstddef>

namespace {

struct Cell {
    float h00, h10, h01, h11, hc;  // corners (low/high x, low/high z) and centre
};

// The cell drawn as two triangles; even cells (q + r) split from H10 to H01.
float TwoTriangleSurface(const Cell& c, bool evenCell, float fx, float fz) {
    if (evenCell) {
        if (fz <= 1 - fx) return c.h00 + (c.h10 - c.h00) * fx + (c.h01 - c.h00) * fz;
        return c.h11 + (c.h01 - c.h11) * (1 - fx) + (c.h10 - c.h11) * (1 - fz);
    }
    if (fz >= fx) return c.h01 + (c.h11 - c.h01) * fx + (c.h00 - c.h01) * (1 - fz);
    return c.h10 + (c.h00 - c.h10) * (1 - fx) + (c.h11 - c.h10) * fz;
}

// The cell drawn as four triangles meeting at its centre sample.
float FourTriangleSurface(const Cell& c, float fx, float fz) {
    if (fz >= fx) {
        if (fz <= 1 - fx) return c.h00 + (c.h01 - c.h00) * fz + 2 * fx * (c.hc - (c.h00 + c.h01) / 2);
        return c.h01 + (c.h11 - c.h01) * fx + 2 * (1 - fz) * (c.hc - (c.h01 + c.h11) / 2);
    }
    if (fz <= 1 - fx) return c.h00 + (c.h10 - c.h00) * fx + 2 * fz * (c.hc - (c.h00 + c.h10) / 2);
    return c.h10 + (c.h11 - c.h10) * fz + 2 * (1 - fx) * (c.hc - (c.h10 + c.h11) / 2);
}

// Errors of levels 2a - 1 and 2a of one patch, cells of side s = 2^a.
void MeasureLevelPair(const uint16_t* heightmap, int w, int patchSize, int originX, int originZ, int a,
                      float* errors) {
    int s = 1 << a, m = patchSize / s;
    float e2 = 0, e4 = 0;
    for (int r = 0; r < m; ++r)
        for (int q = 0; q < m; ++q) {
            const uint16_t* base = heightmap + size_t(originZ + r * s) * w + originX + q * s;
            Cell c{float(base[0]), float(base[s]), float(base[size_t(s) * w]), float(base[size_t(s) * w + s]),
                   float(base[size_t(s / 2) * w + s / 2])};
            bool evenCell = (q + r) % 2 == 0;
            for (int v = 0; v <= s; ++v)
                for (int u = 0; u <= s; ++u) {
                    float sample = base[size_t(v) * w + u];
                    float fx = float(u) / float(s), fz = float(v) / float(s);
                    e2 += std::fabs(TwoTriangleSurface(c, evenCell, fx, fz) - sample);
                    e4 += std::fabs(FourTriangleSurface(c, fx, fz) - sample);
                }
        }
    float samples = float(patchSize + 1) * float(patchSize + 1);
    errors[2 * a] = std::fmax(errors[2 * a], e2 / samples);
    errors[2 * a - 1] = std::fmax(errors[2 * a - 1], e4 / samples);
}

}  // namespace

void MeasurePatchErrors(const uint16_t* heightmap, int w, int patchSize, int originX, int originZ, int lodCount,
                        float* errors) {
    for (int a = 1; a <= lodCount / 2; ++a) MeasureLevelPair(heightmap, w, patchSize, originX, originZ, a, errors);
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

