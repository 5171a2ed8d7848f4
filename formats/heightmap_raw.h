// The raw heightmap file "terloadmap" reads: (mapSize + 1)² unsigned 16-bit
// little-endian samples, row by row (row = world z), no header.
#pragma once

// One world height unit is 512 raw units, so heights lie in [0, 128).
constexpr float kRawPerUnit = 512.0f;
constexpr float kMaxHeight = 65536.0f / kRawPerUnit;
