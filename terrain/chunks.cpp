#include "terrain/chunks.h"

#include "app/config.h"

namespace {
constexpr int kDefaultChunkSetting = 512;
}

bool ChunkSettingValid(int setting, int patchSize) {
    return setting >= patchSize && (setting & (setting - 1)) == 0;
}

int ChunkSetting(int patchSize) {
    int setting = ConfigTable::Get("VboChunk");
    return ChunkSettingValid(setting, patchSize) ? setting : kDefaultChunkSetting;
}

ChunkLayout ComputeChunkLayout(int mapSize, int patchSize, bool compactLayout) {
    int setting = ChunkSetting(patchSize);
    int64_t n = mapSize / patchSize;
    ChunkLayout layout;
    if (mapSize < setting) {
        layout.count = 1;
        layout.patchesPerSide = int(n);
        layout.patchesPerChunk = int(n * n);
    } else {
        int64_t perSide = setting / patchSize;
        layout.count = int((int64_t(mapSize) * mapSize) / (int64_t(setting) * setting));
        layout.patchesPerSide = int(perSide);
        layout.patchesPerChunk = int(perSide * perSide);
    }
    int64_t vertices = int64_t(patchSize + 1) * (patchSize + 1);
    layout.bytesPerChunk = layout.patchesPerChunk * vertices * (compactLayout ? 1 : 4);
    return layout;
}
