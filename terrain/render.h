// Drawing the land, its debug views and the ground marker. Terrain::Render
// (declared in terrain.h) runs the whole pass once per frame: the land
// behind its face (the resident map's visible patches with their
// stitching, or streamed land's selected nodes), the sky, the water, the
// debug views and the marker; each kind's Draw is defined in render.cpp.
//
// Both kinds go through a vertex program with two streams: attribute 0 the
// position on a grid every patch or node shares, attribute 1 the heights of
// the patch's chunk or of the node. The program's parameter slots are named
// in terrain/land_program.h.
#pragma once
#include "base/math3d.h"

class Terrain;

// Placement of the ground marker: columns side, up, forward (unit vectors
// from the slope under it) and its ground point.
Matrix4 GroundMarkerMatrix(const Terrain& terrain);

// The slope-aligned box standing on the ground, in the current colour.
void DrawGroundMarker(const Terrain& terrain);
