// Filling the heightmap: raw 16-bit little-endian files with no header, and
// a wrapping diamond-square generator.
#pragma once
#include <cstdint>
#include <cstdio>

// The classic 15-bit generator (results 0 to 32767): the displacements are
// scaled for that range, and a seed gives the same land on every platform.
struct Random15 {
    uint32_t next;
    int Draw();
};

// Generates an N x N field that wraps around on both axes into a heightmap
// with rows of N + 1 samples, drawing from Random15 with the seed; the last
// row and column repeat the first ones, so the map is continuous and
// seamless. N is a power of two.
void FillDiamondSquare(uint16_t* heightmap, int mapSize, uint32_t seed);

// Opens a heightmap file for reading. Null when it cannot be opened, or is
// not a regular file or holds no whole sample; `reason` then says which of
// the last two it was (null when the file could not be opened at all).
FILE* OpenHeightmapFile(const char* fileName, const char*& reason);
