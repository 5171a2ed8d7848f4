// --vector's value: FILE[:LAYER][@COLOUR[,WIDTH[,FILL]]].
#pragma once
#include <string>

#include "stream/land_options.h"

// FILE is a path or URL; a ':' after its last '/' names one layer. COLOUR
// is #rrggbb (empty: the palette's), WIDTH the lines' width in pixels, FILL
// the polygons' opacity from 0 to 1. False for anything else.
bool ParseVectorArgument(const std::string& text, VectorOptions& vector);

extern const char* const kVectorArgumentRefusal;
