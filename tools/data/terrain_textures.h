// Textures the terrain is drawn with: the base colour map painted from the
// landscape itself, the material blend weights, the tileable detail map and
// the tileable water normal map.
#pragma once

#include "tools/data/heightmap.h"
#include "tools/data/image.h"

// Colour of the whole map with baked sunlight ("test.tga"). Texel (i, j)
// covers the map square around column (i + 0.5) · mapSize / size and row
// (j + 0.5) · mapSize / size, so s runs along world x and t along world z.
// Alpha tags each texel with the ground height it was painted for
// (height / 128, at most 254 / 255): the terrain program trusts the colour
// only where the drawn ground lies near that height, so a map of another
// landscape falls back to its own height colouring. Alpha 255 means
// untagged, trusted everywhere.
Image PaintBaseMap(const Heightmap& map, int size);

// How the terrain program mixes its layers over the map, same placement as
// the base map ("blend.tga"): red is the weight of the base map over the
// height colouring, green the strength of the detail texture (strong on
// rock, faint on snow and sand); blue is unused.
Image PaintBlendMap(const Heightmap& map, int size);

// Tileable grey grain centred on mid-grey, for modulating the base colour
// up close ("detail.tga"). size must be a power of two of at least 16.
Image PaintDetailMap(int size);

// Tileable normals of a gently rippled surface ("normal.dds"), encoded as
// colour = normal × 0.5 + 0.5 with blue the surface's up axis, red along s
// and green along t. size must be a power of two of at least 16.
Image PaintWaterNormalMap(int size);
