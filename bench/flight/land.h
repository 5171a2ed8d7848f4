// Large heightmaps for the flight benchmark: a fractal landscape grown by
// midpoint displacement from a fixed hash, the same bytes on every run,
// written as the raw file "terloadmap" reads.
#pragma once
#include <string>

// Writes (mapSize + 1)² little-endian 16-bit samples to path unless a file
// of that size is already there; false when it cannot be written.
bool EnsureLandFile(const std::string& path, int mapSize);
