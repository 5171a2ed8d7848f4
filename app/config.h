// config.cfg: integer settings and the key bindings of the actions.
//
// The file is a stream of white-space separated tokens. "[VIDEO]" and
// "[TERRAIN]" open sections of "Key value" pairs for the ConfigTable,
// "[MAPPING]" a section of "Action KEYNAME" pairs for the ActionMap; any
// other token outside those sections is skipped.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace ConfigTable {
// The integer stored under key; a missing key is inserted with value 0.
int& Get(const std::string& key);
std::map<std::string, int>& Entries();
}  // namespace ConfigTable

struct ActionBinding {
    std::string action;
    int code;
};
extern std::vector<ActionBinding> ActionMap;

// Reads config.cfg from the working directory: 0 when opened, -1 otherwise.
// A value that is no decimal integer or lies outside the 32-bit range, and a
// key or action left without its value at the end of the file, are reported
// with an "ERROR: " console line and not stored.
int ReadConfig();
int ReadConfig(const char* path);

// Input code of a key name ("KEY_A", "ESCAPE", "MOUSE_X", ...); 0 for any
// other text.
int KeyCodeFromName(const std::string& name);
