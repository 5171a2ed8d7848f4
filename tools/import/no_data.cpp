// Contents: telling outside from holes by a flood from the edge; filling the
// holes with the smooth surface through the data around them: a first guess
// from a pyramid of halved grids, then multigrid cycles towards every hole
// sample being the mean of its neighbours.
#include "tools/import/no_data.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

enum Kind : uint8_t { kData, kHole, kOutside };

// A level of the pyramid. On the map's own level the values are elevations;
// on the coarser levels of a cycle they are corrections, and rhs holds what
// the five-point sum of each hole must come to (none: zero).
struct Layer {
    Grid grid;
    std::vector<uint8_t> kind;
    std::vector<float> rhs;
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Gauss-Seidel sweeps before and after each coarser correction, and the
// cycles on the map's level: each cycle cuts the error about threefold,
// whatever the void's size, and the first guess starts within metres.
constexpr int kSweeps = 3;
constexpr int kCycles = 6;
// A level this small is solved by sweeps alone.
constexpr int64_t kFewHoles = 64;
constexpr int kManySweeps = 200;

// Scanline flood of the holes reached from the edge: each taken run of a row
// seeds the runs touching it in the rows above and below.
void MarkOutside(int width, int height, std::vector<uint8_t>& kind) {
    std::vector<std::pair<int, int>> seeds;
    for (int x = 0; x < width; ++x) seeds.insert(seeds.end(), {{x, 0}, {x, height - 1}});
    for (int y = 0; y < height; ++y) seeds.insert(seeds.end(), {{0, y}, {width - 1, y}});
    const auto at = [&](int x, int y) -> uint8_t& { return kind[static_cast<size_t>(y) * width + x]; };
    while (!seeds.empty()) {
        const auto [x, y] = seeds.back();
        seeds.pop_back();
        if (at(x, y) != kHole) continue;
        int left = x, right = x;
        while (left > 0 && at(left - 1, y) == kHole) --left;
        while (right < width - 1 && at(right + 1, y) == kHole) ++right;
        for (int i = left; i <= right; ++i) at(i, y) = kOutside;
        for (int row : {y - 1, y + 1}) {
            if (row < 0 || row >= height) continue;
            for (int i = left; i <= right; ++i)
                if (at(i, row) == kHole && (i == left || at(i - 1, row) != kHole)) seeds.emplace_back(i, row);
        }
    }
}

// A layer of half the size. A sample is data when one of the (up to) four
// samples it covers is, else a hole when one is, else outside; visit(coarse
// index, fine index) sees each covered sample.
template <typename Visit>
Layer HalfLayer(const Layer& fine, Visit visit) {
    Layer half;
    half.grid = Grid((fine.grid.width + 1) / 2, (fine.grid.height + 1) / 2);
    half.kind.assign(half.grid.values.size(), kOutside);
    for (int y = 0; y < half.grid.height; ++y)
        for (int x = 0; x < half.grid.width; ++x) {
            const size_t k = static_cast<size_t>(y) * half.grid.width + x;
            bool data = false, hole = false;
            for (int j = 2 * y; j < std::min(2 * y + 2, fine.grid.height); ++j)
                for (int i = 2 * x; i < std::min(2 * x + 2, fine.grid.width); ++i) {
                    const size_t n = static_cast<size_t>(j) * fine.grid.width + i;
                    data = data || fine.kind[n] == kData;
                    hole = hole || fine.kind[n] == kHole;
                    visit(k, n);
                }
            half.kind[k] = data ? kData : hole ? kHole : kOutside;
        }
    return half;
}

// Each sample the mean of the data it covers: data where it covers any.
Layer HalveData(const Layer& fine) {
    std::vector<double> sums((fine.grid.width + 1) / 2 * static_cast<size_t>((fine.grid.height + 1) / 2));
    std::vector<int> counts(sums.size());
    Layer half = HalfLayer(fine, [&](size_t k, size_t n) {
        if (fine.kind[n] == kData) sums[k] += fine.grid.values[n], ++counts[k];
    });
    for (size_t k = 0; k < sums.size(); ++k) half.grid.values[k] = counts[k] > 0 ? sums[k] / counts[k] : kNaN;
    return half;
}

// The coarse correction problem: zero where the level covers data (which
// keeps it anchored), each hole's five-point sum the sum of the residuals
// it covers; corrections start at zero.
Layer HalveResiduals(const Layer& fine, const std::vector<float>& residuals) {
    std::vector<float> rhs((fine.grid.width + 1) / 2 * static_cast<size_t>((fine.grid.height + 1) / 2));
    Layer half = HalfLayer(fine, [&](size_t k, size_t n) { rhs[k] += residuals[n]; });
    half.rhs = std::move(rhs);
    for (size_t k = 0; k < half.kind.size(); ++k) half.grid.values[k] = half.kind[k] == kOutside ? kNaN : 0;
    return half;
}

// Bilinear from the coarser level at the sample's position, over the coarse
// samples that hold a value (the one covering it always does).
float FromCoarse(const Grid& coarse, int x, int y) {
    const double cx = (x + 0.5) / 2 - 0.5, cy = (y + 0.5) / 2 - 0.5;
    const int x0 = static_cast<int>(std::floor(cx)), y0 = static_cast<int>(std::floor(cy));
    double sum = 0, weights = 0;
    for (int j = y0; j <= y0 + 1; ++j)
        for (int i = x0; i <= x0 + 1; ++i) {
            const float v = coarse.At(std::clamp(i, 0, coarse.width - 1), std::clamp(j, 0, coarse.height - 1));
            if (std::isnan(v)) continue;
            const double w = (1 - std::abs(cx - i)) * (1 - std::abs(cy - j));
            sum += w * v;
            weights += w;
        }
    return static_cast<float>(sum / weights);
}

template <typename Visit>
void ForEachHole(const Layer& layer, Visit visit) {
    for (int y = 0; y < layer.grid.height; ++y)
        for (int x = 0; x < layer.grid.width; ++x)
            if (layer.kind[static_cast<size_t>(y) * layer.grid.width + x] == kHole) visit(x, y);
}

// The five-point sum at a hole over the neighbours that are not outside:
// Σ neighbours − count · value.
double FivePointSum(const Layer& layer, int x, int y, int& count) {
    const size_t k = static_cast<size_t>(y) * layer.grid.width + x;
    double sum = 0;
    count = 0;
    const auto take = [&](size_t n) {
        if (layer.kind[n] != kOutside) sum += layer.grid.values[n], ++count;
    };
    if (x > 0) take(k - 1);
    if (x < layer.grid.width - 1) take(k + 1);
    if (y > 0) take(k - layer.grid.width);
    if (y < layer.grid.height - 1) take(k + layer.grid.width);
    return sum - count * layer.grid.values[k];
}

float Rhs(const Layer& layer, size_t k) { return layer.rhs.empty() ? 0.0f : layer.rhs[k]; }

// Gauss-Seidel: each hole in turn takes the value that meets its sum.
void Smooth(Layer& layer, int sweeps) {
    for (int sweep = 0; sweep < sweeps; ++sweep)
        ForEachHole(layer, [&](int x, int y) {
            int count = 0;
            const double sum = FivePointSum(layer, x, y, count);
            const float rhs = Rhs(layer, static_cast<size_t>(y) * layer.grid.width + x);
            float& v = layer.grid.At(x, y);
            if (count > 0) v = static_cast<float>(v + (sum - rhs) / count);
        });
}

std::vector<float> Residuals(const Layer& layer) {
    std::vector<float> residuals(layer.grid.values.size(), 0);
    ForEachHole(layer, [&](int x, int y) {
        const size_t k = static_cast<size_t>(y) * layer.grid.width + x;
        int count = 0;
        residuals[k] = static_cast<float>(Rhs(layer, k) - FivePointSum(layer, x, y, count));
    });
    return residuals;
}

int64_t CountHoles(const Layer& layer) { return std::count(layer.kind.begin(), layer.kind.end(), kHole); }

// Every hole from the level above, data averaged up until each has some.
void FirstGuess(Layer& layer) {
    if (CountHoles(layer) == 0) return;
    Layer coarse = HalveData(layer);
    FirstGuess(coarse);
    ForEachHole(layer, [&](int x, int y) { layer.grid.At(x, y) = FromCoarse(coarse.grid, x, y); });
    Smooth(layer, kSweeps);
}

void Cycle(Layer& layer) {
    const int64_t holes = CountHoles(layer);
    if (holes == 0) return;
    if (holes <= kFewHoles || (layer.grid.width <= 2 && layer.grid.height <= 2)) return Smooth(layer, kManySweeps);
    Smooth(layer, kSweeps);
    Layer coarse = HalveResiduals(layer, Residuals(layer));
    Cycle(coarse);
    ForEachHole(layer, [&](int x, int y) { layer.grid.At(x, y) += FromCoarse(coarse.grid, x, y); });
    Smooth(layer, kSweeps);
}

}  // namespace

NoDataCounts SettleNoData(Grid& grid) {
    Layer layer;
    layer.kind.resize(grid.values.size());
    for (size_t i = 0; i < grid.values.size(); ++i) layer.kind[i] = std::isnan(grid.values[i]) ? kHole : kData;
    MarkOutside(grid.width, grid.height, layer.kind);
    NoDataCounts counts;
    counts.outside = std::count(layer.kind.begin(), layer.kind.end(), kOutside);
    counts.filled = CountHoles(layer);
    if (counts.filled == 0) return counts;
    layer.grid = std::move(grid);
    FirstGuess(layer);
    for (int cycle = 0; cycle < kCycles; ++cycle) Cycle(layer);
    grid = std::move(layer.grid);
    return counts;
}
