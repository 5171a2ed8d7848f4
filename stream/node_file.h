// A read node as bytes, for the disk cache: NodeGrid's fields in order,
// then a checksum over them. Decoding takes nothing on trust: a short,
// long or damaged file, or sizes that do not fit, is refused.
#pragma once
#include <string>

#include "stream/land_source.h"

// Names the layout; it goes up whenever NodeGrid's fields change, and the
// disk cache keys its folders with it, so files of an older layout are
// never read as the new one.
constexpr int kNodeFileVersion = 3;

std::string EncodeNode(const NodeGrid& grid);
bool DecodeNode(const std::string& bytes, NodeGrid& grid);
