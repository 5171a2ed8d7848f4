// What quadscape-config edits: the settings and bindings of one config.cfg,
// kept as the viewer's reader would store them (settings by name, last value
// winning; bindings in file order), the edits the tool offers and the text
// it writes.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "formats/config_file.h"

// Names of keys and settings compare without regard to case where the
// viewer's reader does.
bool SameIgnoringCase(std::string_view a, std::string_view b);

struct SettingValue {
    int value = 0;
    int line = 0;  // where the file set it; 0 for values set by the tool
};

struct Binding {
    std::string action;
    std::string keyName;  // as written in config.cfg
    int line = 0;
};

struct ConfigModel {
    std::map<std::string, SettingValue> settings;
    std::vector<Binding> bindings;
};

// The file the tool writes for model: the three sections in the viewer's
// order, settings in table order, bindings in model order.
std::string WriteConfigText(const ConfigModel& model);

// A key name as written in config.cfg ("KEY_A") or as shown ("A", "left
// ctrl": any case); nullptr when it is neither.
const KeyName* FindKeyByAnyName(std::string_view name);

// The readable name of a key name from config.cfg, or the name itself.
std::string ReadableKeyName(std::string_view keyName);

// Edits. Each returns "" on success, else why the edit was refused; a
// refused edit leaves the model unchanged.
std::string SetSetting(ConfigModel& model, std::string_view name, int value);
// Adds the key to the action's keys; with replace, it becomes the only one.
std::string BindAction(ConfigModel& model, std::string_view action, std::string_view keyName, bool replace);
std::string UnbindAction(ConfigModel& model, std::string_view action);

// The key names bound to action, in file order.
std::vector<std::string> KeysOf(const ConfigModel& model, std::string_view action);

// Why this control cannot drive action ("" when it can): turn actions read
// mouse axes, the others fire from keys and buttons.
std::string ControlMismatch(const ActionSpec& action, const KeyName& key);
