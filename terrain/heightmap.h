// Filling the heightmap: raw 16-bit little-endian files with no header, and
// a wrapping diamond-square generator.
#pragma once
#include <cstdint>

// Generates an N x N field that wraps around on both axes into a heightmap
// with rows of N + 1 samples, using rand(); the last row and column repeat
// the first ones, so the map is continuous and seamless. N is a power of two.
void FillDiamondSquare(uint16_t* heightmap, int mapSize);
