// Overviews for streamed land: without them a distant view of a large
// raster would read the whole raster.
#pragma once
#include <string>

#include "stream/land_source.h"

// Rasters wider or taller than this get overviews when they have none.
constexpr int kOverviewsFrom = 2048;

// Builds the overviews of factors 2, 4 ... up to the top level once, with
// a line saying why and progress lines in the log: a sidecar FILE.ovr
// beside source.openName, or, when that folder is not writable, beside a
// VRT of it in the cache folder, which source.openName then names. The
// raster itself is never written; progress (may be null) hears how far
// the build has come. False with one line.
bool EnsureOverviews(LandSource& source, OpenProgress progress, std::string& error);
