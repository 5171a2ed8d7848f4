// An in-memory raster: a grid of floats, row by row, row 0 first.
#pragma once

#include <cstddef>
#include <vector>

struct Grid {
    int width = 0, height = 0;
    std::vector<float> values;

    Grid() = default;
    Grid(int w, int h) : width(w), height(h), values(static_cast<size_t>(w) * h) {}
    float& At(int x, int y) { return values[static_cast<size_t>(y) * width + x]; }
    float At(int x, int y) const { return values[static_cast<size_t>(y) * width + x]; }
};
