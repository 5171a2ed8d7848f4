// config.cfg: integer settings and the key bindings of the actions, read
// once at start-up. The syntax, the settings, the actions and the key names
// are those of formats/config_file.h, which the configuration tool shares.
// Both tables live in one record in config.cpp.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "formats/config_file.h"

namespace ConfigTable {
// The integer stored under key; a missing key is inserted with value 0.
int& Get(const std::string& key);
// The same for a setting of the viewer's, named by its handle.
int Get(Setting setting);
std::map<std::string, int>& Entries();
}  // namespace ConfigTable

struct ActionBinding {
    Action action;
    int code;
};

namespace ActionMap {
// Every binding in file order; an action may have several.
const std::vector<ActionBinding>& Bindings();
// Appends a binding; a name that is no action binds nothing.
void Add(std::string_view actionName, int code);
void Clear();
}  // namespace ActionMap

struct TerrainSettings;

// Reads config.cfg from the working directory: 0 when opened, -1 otherwise.
// A value that is no decimal integer or lies outside the 32-bit range, and a
// key or action left without its value at the end of the file, are reported
// with an "ERROR: " console line and not stored. Bindings are appended to
// those already in the action map.
int ReadConfig();
int ReadConfig(const char* path);

// One console line naming Quit and Console when they have no key (a binding
// to a mouse axis or an unknown key name never fires), since then only
// closing the window ends the viewer.
void ReportActionsWithoutKey();
// The first key or button bound to an action that fires it; 0 for none.
int KeyOf(Action action);

// The terrain section's settings, for the terrain the first map command makes.
TerrainSettings TerrainSettingsFromConfig();
