// Drawing the terrain's patches, its debug views and the ground marker.
// Terrain::Render (declared in terrain.h) runs the whole pass once per frame:
// sky, the patches of the visible list with their stitching, water, the
// optional quadtree drawing and the marker.
//
// The patches go through the terrain vertex program with two streams:
// attribute 0 the patch-local grid position (shared buffer), attribute 1 the
// height (the patch's chunk); local parameter 0 is the patch origin.
#pragma once
#include "base/math3d.h"

class Terrain;

// Placement of the ground marker: columns side, up, forward (unit vectors
// from the slope under it) and its ground point.
Matrix4 GroundMarkerMatrix(const Terrain& terrain);

// The slope-aligned box standing on the ground, in the current colour.
void DrawGroundMarker(const Terrain& terrain);
