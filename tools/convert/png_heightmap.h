// Reading a 16-bit greyscale PNG as a heightmap: the form most heightmap
// editors export, turned into the raw form the viewer's "terloadmap" reads.
#pragma once

#include <string>

#include "tools/data/heightmap.h"

// True when samplesPerSide is a power of two plus one (3, 5, 9, ..., 257,
// 513, ...): the only sizes the viewer's maps have.
bool IsHeightmapSide(long samplesPerSide);

// Reads the file into map. On failure returns false with a one-line reason
// in error (without the "ERROR: " prefix) and leaves map untouched.
bool ReadPngHeightmap(const std::string& path, Heightmap& map, std::string& error);
