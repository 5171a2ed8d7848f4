// Vector layers painted into a node's surface: polygons' fills, then lines
// and outlines, layer over layer. Each line is its width wide in the node's
// texels: as a node's texel is about a pixel where it is drawn, a line keeps
// about its width on the screen at every distance and sharpens as finer
// nodes arrive.
#pragma once
#include <cstdint>
#include <vector>

#include "stream/land_source.h"
#include "stream/land_vectors.h"

// The node's side² texels (row 0 north, texel i at i / (side - 1) of its
// span) with the layers over them: fills at texel centres inside an odd
// number of rings; lines' coverage falling from 1 to 0 over the last texel
// of distance from the segment, so their edges are smooth.
void PaintVectors(const std::vector<DrapedLayer>& layers, const LandLayout& layout, NodeKey key, int side,
                  std::vector<uint32_t>& texels);
