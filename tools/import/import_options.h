// The command line of quadscape-import: what to read and how to turn it into
// a map, its texture and its scene script.
#pragma once

#include <string>

#include "raster/elevation_grid.h"

struct ImportOptions {
    std::string outDir = ".";
    ElevationInput source;  // what to read
    int size = 0;           // 0: chosen from the raster's size
    int maxSize = 4096;
    double exaggeration = 0;  // 0: chosen so the relief stands tall enough
    bool heightRange = false;
    double rangeLow = 0, rangeHigh = 0;
    std::string colorsFile;  // empty: the built-in colour ramp
    std::string imagePath;   // non-empty: the texture is this image draped over the land
    std::string cogOut;      // non-empty: write the elevations to this Cloud-Optimized GeoTIFF instead of a map
    bool force = false;
    bool help = false;  // --help or -h: print the usage, do nothing else
};

constexpr int kLargestMapSize = 16384;

extern const char* const kImportUsage;

// Fills options from argv[1..]; false with the reason in error for anything
// unknown, missing or out of range. With --help or -h anywhere only help is set.
bool ParseImportArguments(int argc, const char* const* argv, ImportOptions& options, std::string& error);

// NAME of the output files: the input's base name without its extension, in
// lower case, every character a script cannot type replaced by '-'.
std::string ImportName(const std::string& input);
