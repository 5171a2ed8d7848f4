/*
 * Runs map commands at once or, while land from the command line is expected, keeps only the
 * latest one in a single file-scope record. HoldMapsForLand turns holding on, RunMapCommand then
 * stores each command instead of building it, and ReleaseHeldMap turns holding off and builds the
 * stored command only when the land failed to open and no quit was asked.
 */
#include "app/start_up_map.h"

#include <optional>

#include "app/app_state.h"
#include "app/config.h"
#include "console/console.h"
#include "terrain/terrain.h"

namespace {

struct HeldMaps {
    bool holding = false;
    std::optional<MapCommand> held;
};

HeldMaps heldMaps;

// The first map command makes the terrain.
Terrain& TerrainForMap() { return CurrentTerrainOrNew(TerrainSettingsFromConfig()); }

void Build(const MapCommand& command) {
    if (command.generate)
        TerrainForMap().Generate(command.mapSize, command.patchSize, command.farDistance);
    else
        TerrainForMap().LoadHeightmap(command.file.c_str(), command.mapSize, command.patchSize, command.farDistance);
}

}  // namespace

void RunMapCommand(const MapCommand& command) {
    if (!heldMaps.holding) {
        Build(command);
        return;
    }
    TerrainForMap();
    heldMaps.held = command;
    if (command.generate)
        Console::Print("Generated map not built: the land given on the command line takes its place\n");
    else
        Console::PrintfLine(300, "Map %s not built: the land given on the command line takes its place\n",
                            command.file.c_str());
}

void HoldMapsForLand() { heldMaps.holding = true; }

void ReleaseHeldMap(bool landOpened) {
    heldMaps.holding = false;
    std::optional<MapCommand> held;
    // Swapping empties the stored slot before any build, so a second release finds nothing and
    // builds nothing.
    held.swap(heldMaps.held);
    if (held && !landOpened && !QuitRequested()) Build(*held);
}
