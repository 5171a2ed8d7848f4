// config.cfg: integer settings and the key bindings of the actions.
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
int ReadConfig();
int ReadConfig(const char* path);
int KeyCodeFromName(const std::string& name);
