// How the patches' heights are split into chunk buffers: each chunk holds
// a square block of P x P patches (a node of the quadtree, so culling meets
// a chunk's patches one after the other), in row-major order inside it.
#pragma once
#include <cstdint>

struct ChunkLayout {
    int count = 0;            // chunk buffers
    int patchesPerChunk = 0;  // P^2
    int patchesPerSide = 0;   // P
    int64_t bytesPerChunk = 0;
};

// The chunk setting in force for the configured one (map cells per chunk
// side): 512 when unset, and also (see ChunkSettingValid) when it is not a
// power of two of at least patchSize.
int ChunkSetting(int configured, int patchSize);
bool ChunkSettingValid(int setting, int patchSize);
ChunkLayout ComputeChunkLayout(int mapSize, int patchSize, bool compactLayout, int configuredChunkSetting);
