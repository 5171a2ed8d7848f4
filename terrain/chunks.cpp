/*
 * Works out how a map's patches are split into chunk buffers: the chunk setting in force gives
 * each chunk's side in patches, the number of chunks, and each chunk's bytes from its patches'
 * (patchSize + 1)² vertices.
 */
#include "terrain/chunks.h"

#include "base/int_math.h"
#include "formats/config_file.h"

bool ChunkSettingValid(int setting, int patchSize) { return setting >= patchSize && IsPowerOfTwo(setting); }

int ChunkSetting(int configured, int patchSize) {
    return ChunkSettingValid(configured, patchSize) ? configured : kDefaultChunkSide;
}

ChunkLayout ComputeChunkLayout(int mapSize, int patchSize, bool compactLayout, int configuredChunkSetting) {
    int setting = ChunkSetting(configuredChunkSetting, patchSize);
    int64_t n = mapSize / patchSize;
    ChunkLayout layout;
    // A map smaller than one chunk gets a single chunk holding all n x n of its patches.
    if (mapSize < setting) {
        layout.count = 1;
        layout.patchesPerSide = int(n);
        layout.patchesPerChunk = int(n * n);
    } else {
        int64_t perSide = setting / patchSize;
        // For example, a 1024 map with 512-cell chunks of 32-cell patches gives 4 chunks of 16 x
        // 16 patches.
        layout.count = int((int64_t(mapSize) * mapSize) / (int64_t(setting) * setting));
        layout.patchesPerSide = int(perSide);
        layout.patchesPerChunk = int(perSide * perSide);
    }
    int64_t vertices = int64_t(patchSize + 1) * (patchSize + 1);
    // One byte per vertex in the compact layout, four otherwise: 256 patches of 33 x 33 vertices
    // take 1,115,136 bytes.
    layout.bytesPerChunk = layout.patchesPerChunk * vertices * (compactLayout ? 1 : 4);
    return layout;
}
