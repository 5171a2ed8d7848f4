// The vector layers drawn on streamed land: loaded once when the land
// opens, styled, kept within the land's memory, shared read-only by every
// reader.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "raster/vector_layers.h"

struct LandSource;

struct DrapedLayer {
    VectorLayer features;  // in the land's finest sample coordinates
    uint32_t colour = 0;   // RGBA8, red in the lowest byte
    double width = 0;      // of lines, in pixels (texels of the node that draws them)
    double fill = 0;       // the opacity of polygons' fill
};

// The colours of layers given without one, in order.
uint32_t PaletteColour(size_t layerIndex);

// Loads source.options.vectors over the opened land into source.vectors.
// A source or layer that cannot be drawn is left out with one line in
// `refusals`; so is a layer that would take the land's memory past
// budgetBytes, counting the layers before it.
void OpenLandVectors(LandSource& source, size_t budgetBytes, std::vector<std::string>& refusals);

// Where the opened land lies for vector data: its coordinate system and
// geotransform (a raster without one: its pixels); false with one line.
bool PlaceOfLand(const LandSource& source, RasterPlace& place, std::string& error);

// The memory the source's layers hold.
size_t VectorBytes(const LandSource& source);
