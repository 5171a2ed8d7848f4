// The map commands of autoexec.csf when land is given on the command line:
// that land takes the start-up map's place, so the map is held instead of
// built only to be replaced, and built only when the land fails to open.
#pragma once
#include <string>

struct MapCommand {
    bool generate = false;  // tercreatemap; else terloadmap of file
    std::string file;
    int mapSize = 0, patchSize = 0;
    float farDistance = 0;  // the camera's when the command ran
};

// Builds the map now, or, while land is on its way, holds it: the terrain
// is made (so that terrain commands after it take effect), the map is not
// built, and one line says so. A later held command replaces an earlier.
void RunMapCommand(const MapCommand& command);

// From now on map commands are held for the land from the command line.
void HoldMapsForLand();
// The land has opened (the held map is dropped) or has not (it is built,
// unless the user quits); map commands run again.
void ReleaseHeldMap(bool landOpened);
