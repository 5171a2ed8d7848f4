// Where a node of land on the globe lies on the Earth: its samples'
// latitudes and longitudes, and from them and its heights the positions
// the terrain draws (NodeGrid's centre, up, radius and positions).
#pragma once
#include <vector>

#include "stream/earth_placement.h"
#include "stream/land_source.h"

// The latitude and longitude of a node's kNodeSide² samples, row by row
// (heights 0), in one transform. Round a world raster a sample past the last
// column lies on the east edge, where the first column lies: the part of
// the last node past it folds onto that edge (its heights are the first
// column's, LevelReader).
std::vector<Geodetic> NodeSamplePlaces(const EarthPlacement& earth, const LandLayout& layout, bool wrapsAround,
                                       NodeKey key);
// Whether every sample of a row of the node (0 to kNodeSide - 1) lies on a
// pole: the row is one point there.
bool RowOnPole(const std::vector<Geodetic>& places, int row);
// Fills the node's centre, up, radius and positions from its places,
// heights, coarse heights, lowest and highest. The parent's position at a
// sample is on the parent's own triangles (the mean of its two samples
// there, as for coarseHeights), so a node blended fully toward coarse is
// its parent's surface. A node of the top level is its own parent.
void PlaceNode(const std::vector<Geodetic>& places, bool topLevel, NodeGrid& grid);
