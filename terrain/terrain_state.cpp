// The terrain subsystem's one state record and the current terrain's life.
#include "terrain/terrain.h"

TerrainState& GetTerrainState() {
    // Never destroyed: a terrain still current when the process ends would
    // release its buffers after the OpenGL context is gone.
    static TerrainState* const state = new TerrainState;
    return *state;
}

Terrain* CurrentTerrain() { return GetTerrainState().current.get(); }

Terrain& CurrentTerrainOrNew(const TerrainSettings& settings) {
    std::unique_ptr<Terrain>& current = GetTerrainState().current;
    if (!current) current = std::make_unique<Terrain>(settings);
    return *current;
}

void ReleaseCurrentTerrain() { GetTerrainState().current.reset(); }

TerrainDebugView& TerrainDebug() { return GetTerrainState().debug; }
