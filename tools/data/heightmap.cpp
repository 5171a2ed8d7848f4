#include "tools/data/heightmap.h"

#include <algorithm>
#include <cmath>

#include "tools/data/noise.h"

namespace {

constexpr float kBaseFrequency = 3.0f;  // large features across the map
constexpr float kMountainLow = -0.3f;   // continent levels between which hills turn into mountains
constexpr float kMountainHigh = 0.35f;
constexpr float kLowest = 1.5f;  // lake beds, world units
constexpr float kShore = 6.5f;   // where the lowest fourteenth of the land ends
constexpr float kPeak = 112.0f;  // the highest few samples rise above this
constexpr float kShoreQuantile = 0.07f;
constexpr float kPeakQuantile = 0.998f;
constexpr float kCeiling = 124.0f;  // leaves room for erosion and rounding below 128

int OctavesFor(int mapSize) {
    // Stop where a wavelength would cover fewer than about two samples.
    int octaves = 1;
    for (float f = kBaseFrequency * 2.0f; f * 2.0f <= mapSize; f *= 2.0f) ++octaves;
    return octaves;
}

// Ridged multifractal: sharp crests whose detail is damped on steep ground,
// which reads as erosion.
float Ridges(float x, float y, int octaves) {
    float sum = 0.0f, amplitude = 0.5f, frequency = 1.0f, weight = 1.0f;
    float slopeX = 0.0f, slopeY = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        NoiseSample n = GradientNoise(x * frequency, y * frequency, 1000u + static_cast<uint32_t>(i));
        float ridge = 1.0f - std::fabs(n.value) * 1.5f;
        ridge = ridge * ridge * weight;
        weight = std::clamp(ridge * 1.6f, 0.0f, 1.0f);
        slopeX += n.ddx * amplitude;
        slopeY += n.ddy * amplitude;
        sum += ridge * amplitude / (1.0f + 0.6f * (slopeX * slopeX + slopeY * slopeY));
        amplitude *= 0.5f;
        frequency *= 2.0f;
    }
    return sum;
}

// Rolling hills: fractal noise whose finer octaves fade on slopes.
float Hills(float x, float y, int octaves) {
    float sum = 0.0f, amplitude = 0.5f, frequency = 1.0f;
    float slopeX = 0.0f, slopeY = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        NoiseSample n = GradientNoise(x * frequency, y * frequency, 2000u + static_cast<uint32_t>(i));
        slopeX += n.ddx;
        slopeY += n.ddy;
        sum += amplitude * n.value / (1.0f + slopeX * slopeX + slopeY * slopeY);
        amplitude *= 0.5f;
        frequency *= 2.0f;
    }
    return sum;
}

// The slowly varying parts of the landscape: a warped domain and the
// continent level that decides between mountains and hills.
struct LowFrequency {
    float wx, wy, continent;
};

LowFrequency LowFrequencyAt(float u, float v) {
    float x = u * kBaseFrequency;
    float y = v * kBaseFrequency;
    // Domain warping bends the noise lattice into natural, flowing shapes.
    float wx = x + 0.45f * Fbm(x * 0.7f, y * 0.7f, 3, 300u);
    float wy = y + 0.45f * Fbm(x * 0.7f + 5.3f, y * 0.7f + 1.7f, 3, 400u);
    return {wx, wy, Fbm(wx * 0.45f, wy * 0.45f, 3, 500u)};
}

// These parts change little over a few samples: they are computed once on
// a fixed coarse grid, the same for every map size, and interpolated.
constexpr int kCoarseCells = 256;

std::vector<LowFrequency> CoarseGrid() {
    std::vector<LowFrequency> grid(static_cast<size_t>(kCoarseCells + 1) * (kCoarseCells + 1));
    for (int row = 0; row <= kCoarseCells; ++row)
        for (int col = 0; col <= kCoarseCells; ++col)
            grid[static_cast<size_t>(row) * (kCoarseCells + 1) + col] =
                LowFrequencyAt(static_cast<float>(col) / kCoarseCells, static_cast<float>(row) / kCoarseCells);
    return grid;
}

LowFrequency Interpolate(const std::vector<LowFrequency>& grid, float u, float v) {
    float x = u * kCoarseCells, y = v * kCoarseCells;
    int cx = std::min(static_cast<int>(x), kCoarseCells - 1);
    int cy = std::min(static_cast<int>(y), kCoarseCells - 1);
    float fx = x - cx, fy = y - cy;
    const LowFrequency* a = &grid[static_cast<size_t>(cy) * (kCoarseCells + 1) + cx];
    const LowFrequency* c = a + kCoarseCells + 1;
    auto mix = [&](float LowFrequency::*field) {
        return (a[0].*field * (1 - fx) + a[1].*field * fx) * (1 - fy) +
               (c[0].*field * (1 - fx) + c[1].*field * fx) * fy;
    };
    return {mix(&LowFrequency::wx), mix(&LowFrequency::wy), mix(&LowFrequency::continent)};
}

// Unscaled landscape height from its low-frequency parts.
float Landscape(const LowFrequency& low, int octaves) {
    float mountains = SmoothStep(kMountainLow, kMountainHigh, low.continent);
    float height = 0.55f * low.continent;
    if (mountains > 0.0f) height += mountains * 1.25f * Ridges(low.wx, low.wy, octaves);
    if (mountains < 1.0f) height += (1.0f - mountains) * 0.35f * Hills(low.wx * 1.5f, low.wy * 1.5f, octaves);
    return height;
}

std::vector<float> SampleLandscape(int mapSize) {
    int w = mapSize + 1;
    int octaves = OctavesFor(mapSize);
    std::vector<LowFrequency> coarse = CoarseGrid();
    std::vector<float> field(static_cast<size_t>(w) * w);
    for (int row = 0; row < w; ++row)
        for (int col = 0; col < w; ++col)
            field[static_cast<size_t>(row) * w + col] = Landscape(
                Interpolate(coarse, static_cast<float>(col) / mapSize, static_cast<float>(row) / mapSize), octaves);
    return field;
}

float Quantile(std::vector<float> values, float q) {
    size_t index = static_cast<size_t>(q * (values.size() - 1));
    std::nth_element(values.begin(), values.begin() + index, values.end());
    return values[index];
}

// Maps the field to world units: the lowest fourteenth becomes lake beds below
// the water plane, the rest rises with a curve that keeps valleys wide and
// lets a few peaks stand out. Quantiles rather than extremes, so that a
// single spike cannot flatten the whole map.
void ShapeToWorldHeights(std::vector<float>& field) {
    float shore = Quantile(field, kShoreQuantile);
    float peak = Quantile(field, kPeakQuantile);
    float low = *std::min_element(field.begin(), field.end());
    for (float& h : field) {
        if (h <= shore) {
            float t = (h - low) / std::max(shore - low, 1e-6f);
            h = kLowest + (kShore - kLowest) * std::sqrt(t);
        } else if (h <= peak) {
            float t = (h - shore) / std::max(peak - shore, 1e-6f);
            h = kShore + (kPeak - kShore) * std::pow(t, 1.15f);
        } else {
            // The last few peaks approach the ceiling without reaching it.
            float t = (h - peak) / std::max(peak - shore, 1e-6f);
            h = kPeak + (kCeiling - kPeak) * (1.0f - std::exp(-8.0f * t));
        }
    }
}

struct Droplet {
    float x, y, dirX = 0.0f, dirY = 0.0f, speed = 1.0f, water = 1.0f, sediment = 0.0f;
};

struct Slope {
    float height, gradX, gradY;
};

Slope SlopeAt(const std::vector<float>& field, int w, float x, float y) {
    int cx = static_cast<int>(x), cy = static_cast<int>(y);
    float fx = x - cx, fy = y - cy;
    size_t i = static_cast<size_t>(cy) * w + cx;
    float h00 = field[i], h10 = field[i + 1], h01 = field[i + w], h11 = field[i + w + 1];
    return {h00 * (1 - fx) * (1 - fy) + h10 * fx * (1 - fy) + h01 * (1 - fx) * fy + h11 * fx * fy,
            (h10 - h00) * (1 - fy) + (h11 - h01) * fy, (h01 - h00) * (1 - fx) + (h11 - h10) * fx};
}

// Adds amount to the four samples around (x, y): sediment settles where the
// drop is.
void Deposit(std::vector<float>& field, int w, float x, float y, float amount) {
    int cx = static_cast<int>(x), cy = static_cast<int>(y);
    float fx = x - cx, fy = y - cy;
    size_t i = static_cast<size_t>(cy) * w + cx;
    field[i] += amount * (1 - fx) * (1 - fy);
    field[i + 1] += amount * fx * (1 - fy);
    field[i + w] += amount * (1 - fx) * fy;
    field[i + w + 1] += amount * fx * fy;
}

// Removes amount from a small disc around (x, y): carving a wider path than
// one sample keeps gullies smooth instead of hairy.
void Carve(std::vector<float>& field, int w, float x, float y, float amount) {
    constexpr int kRadius = 2;
    int cx = static_cast<int>(x + 0.5f), cy = static_cast<int>(y + 0.5f);
    float weights[2 * kRadius + 1][2 * kRadius + 1];
    float total = 0.0f;
    for (int dy = -kRadius; dy <= kRadius; ++dy)
        for (int dx = -kRadius; dx <= kRadius; ++dx) {
            int px = cx + dx, py = cy + dy;
            float distance = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
            bool inside = px >= 0 && py >= 0 && px < w && py < w;
            float weight = inside ? std::max(0.0f, kRadius + 0.5f - distance) : 0.0f;
            weights[dy + kRadius][dx + kRadius] = weight;
            total += weight;
        }
    for (int dy = -kRadius; dy <= kRadius; ++dy)
        for (int dx = -kRadius; dx <= kRadius; ++dx) {
            float weight = weights[dy + kRadius][dx + kRadius];
            if (weight > 0.0f) field[static_cast<size_t>(cy + dy) * w + cx + dx] -= amount * weight / total;
        }
}

// One raindrop runs downhill, picking up soil where it speeds up and
// dropping it where it slows: gullies on slopes, sediment in the valleys.
void RunDroplet(std::vector<float>& field, int w, Droplet d) {
    constexpr float kInertia = 0.3f, kCapacity = 6.0f, kMinCapacity = 0.01f;
    constexpr float kErode = 0.25f, kDepositRate = 0.3f, kEvaporate = 0.02f, kGravity = 4.0f;
    for (int step = 0; step < 32; ++step) {
        Slope here = SlopeAt(field, w, d.x, d.y);
        d.dirX = d.dirX * kInertia - here.gradX * (1.0f - kInertia);
        d.dirY = d.dirY * kInertia - here.gradY * (1.0f - kInertia);
        float length = std::sqrt(d.dirX * d.dirX + d.dirY * d.dirY);
        if (length < 1e-6f) return;
        float oldX = d.x, oldY = d.y;
        d.x += d.dirX / length;
        d.y += d.dirY / length;
        if (d.x < 0.0f || d.y < 0.0f || d.x >= w - 1 || d.y >= w - 1) return;
        float drop = SlopeAt(field, w, d.x, d.y).height - here.height;
        float capacity = std::max(-drop * d.speed * d.water * kCapacity, kMinCapacity);
        if (drop > 0.0f || d.sediment > capacity) {
            float amount = drop > 0.0f ? std::min(drop, d.sediment) : (d.sediment - capacity) * kDepositRate;
            d.sediment -= amount;
            Deposit(field, w, oldX, oldY, amount);
        } else {
            float amount = std::min((capacity - d.sediment) * kErode, -drop);
            d.sediment += amount;
            Carve(field, w, oldX, oldY, amount);
        }
        d.speed = std::sqrt(std::max(0.0f, d.speed * d.speed - drop * kGravity));
        d.water *= 1.0f - kEvaporate;
    }
}

void Erode(std::vector<float>& field, int mapSize) {
    int w = mapSize + 1;
    // Rain scales with the area so every size is worn to the same degree.
    uint32_t drops = static_cast<uint32_t>(mapSize) * static_cast<uint32_t>(mapSize) / 16u;
    for (uint32_t i = 0; i < drops; ++i) {
        Droplet d;
        d.x = HashUnit(i, 17u, static_cast<uint32_t>(mapSize)) * (w - 1);
        d.y = HashUnit(i, 29u, static_cast<uint32_t>(mapSize)) * (w - 1);
        RunDroplet(field, w, d);
    }
}

}  // namespace

Heightmap GenerateHeightmap(int mapSize) {
    std::vector<float> field = SampleLandscape(mapSize);
    ShapeToWorldHeights(field);
    Erode(field, mapSize);

    Heightmap map;
    map.mapSize = mapSize;
    map.raw.resize(field.size());
    for (size_t i = 0; i < field.size(); ++i)
        map.raw[i] = static_cast<uint16_t>(std::lround(std::clamp(field[i], 0.0f, 127.99f) * kRawPerUnit));
    return map;
}

Heightmap HalveHeightmap(const Heightmap& map) {
    int w = map.SamplesPerSide();
    Heightmap half;
    half.mapSize = map.mapSize / 2;
    int hw = half.SamplesPerSide();
    half.raw.resize(static_cast<size_t>(hw) * hw);
    auto at = [&](int col, int row) {
        return static_cast<uint32_t>(
            map.raw[static_cast<size_t>(std::clamp(row, 0, w - 1)) * w + std::clamp(col, 0, w - 1)]);
    };
    static const uint32_t kTent[3] = {1, 2, 1};
    for (int row = 0; row < hw; ++row)
        for (int col = 0; col < hw; ++col) {
            uint32_t sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) sum += kTent[dy + 1] * kTent[dx + 1] * at(col * 2 + dx, row * 2 + dy);
            half.raw[static_cast<size_t>(row) * hw + col] = static_cast<uint16_t>((sum + 8) / 16);
        }
    return half;
}

void CarveDemoBasin(Heightmap& map) {
    const int w = map.SamplesPerSide();
    const int centre = map.mapSize / 2;
    const int reach = std::min(static_cast<int>(std::ceil(kBasinRimRadius)), centre);
    for (int row = centre - reach; row <= centre + reach; ++row)
        for (int col = centre - reach; col <= centre + reach; ++col) {
            float r = std::hypot(static_cast<float>(col - centre), static_cast<float>(row - centre));
            float keep = SmoothStep(kBasinFloorRadius, kBasinRimRadius, r);
            uint16_t& sample = map.raw[static_cast<size_t>(row) * w + col];
            sample = static_cast<uint16_t>(std::lround(sample * keep));
        }
}

Bytes EncodeRawHeightmap(const Heightmap& map) {
    // Indexed writes: the importer's maps reach 16385² samples.
    Bytes out(map.raw.size() * 2);
    for (size_t i = 0; i < map.raw.size(); ++i) {
        out[2 * i] = static_cast<uint8_t>(map.raw[i]);
        out[2 * i + 1] = static_cast<uint8_t>(map.raw[i] >> 8);
    }
    return out;
}
