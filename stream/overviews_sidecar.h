// The overview sidecar (FILE.ovr) GDAL opens beside a raster: put on disk
// whole under its own name, or not at all, and checked when found, since
// GDAL opens a partial one as if it were complete.
#pragma once
#include <gdal.h>

#include <string>
#include <vector>

#include "stream/land_source.h"

// Builds averaged overviews of the given factors of target into
// target.ovr, with progress lines naming `label`: GDAL writes them as the
// sidecar of a temporary VRT of target in the same folder, renamed to
// target.ovr once complete on disk. A build that fails or that progress
// stops leaves nothing behind (nor do the leftovers of a killed build,
// removed by the next). False with one line.
bool BuildSidecar(const std::string& target, const std::vector<int>& factors, const std::string& label,
                  OpenProgress progress, std::string& error);

// The coarsest land level whose samples an overview of band holds exactly
// (of LevelSamples' size), among levels 1 .. levels - 1; 0 for none.
int CoarsestOverviewLevel(GDALRasterBandH band, int levels);

// Whether every level 1 .. levels - 1 of name is an overview of its own
// and the coarsest reads: what a view made of such overviews must hold.
bool HoldsEveryLevel(const std::string& name, int levels);

// Why the overviews GDAL opens for name from its sidecar cannot be used:
// it does not open, does not reach a level narrower than kOverviewsFrom,
// lacks blocks (a build cut short) or fails to read. Empty when they can,
// or when name has no sidecar.
std::string SidecarProblem(const std::string& name, int levels);
