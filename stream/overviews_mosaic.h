// A mosaic (a VRT of tiles, as gdalbuildvrt writes) whose tiles carry
// overviews of their own: the land reads its levels from those, and only the
// levels coarser than the tiles' are built, from the coarsest of them.
#pragma once
#include <string>

#include "stream/land_source.h"

// When source.openName is such a mosaic, makes (once, in the cache folder)
// a VRT per level the tiles hold, the coarser levels as the sidecar of the
// coarsest of those, and a VRT of the mosaic that lists them all as its
// overviews, which source.openName then names; `used` says so. A raster
// that is no such mosaic is left as it is (`used` false). False with one
// line when the files cannot be made or the build fails or is stopped.
bool UseTileOverviews(LandSource& source, OpenProgress progress, bool& used, std::string& error);
