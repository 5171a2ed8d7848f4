/*
 * Holds a ConfigModel in memory, edits it and turns it back into config.cfg text. Each edit looks
 * its names up in the shared tables (FindSetting, FindAction, FindKeyName and kKeyNames). When a
 * name, value or control is refused, the edit returns the reason instead of changing the model.
 * BindAction inserts each new binding at a point found from the action table's order.
 * WriteConfigText writes bindings exactly in model order, so each action's keys stay grouped, in
 * the viewer's action order.
 */
#include "tools/config/config_model.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>

#include "tools/config/config_check.h"

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

namespace {

// The position of the action in kActions, found by pointer difference. A name missing from the
// table gets kActions' size, so it sorts after every known action.
int ActionOrder(std::string_view action) {
    const ActionSpec* spec = FindAction(action);
    return spec ? int(spec - kActions) : int(std::size(kActions));
}

// Keeps each action's keys together and the actions in the viewer's order.
size_t InsertionPoint(const std::vector<Binding>& bindings, std::string_view action) {
    // Walks back from the end past every binding of a later action, so the new one lands after the
    // last binding of its own or an earlier action. Example: orders [0,0,2,2] and a new order-1
    // action stop at index 1 and return 2, between the two groups.
    const int order = ActionOrder(action);
    size_t at = bindings.size();
    for (size_t i = bindings.size(); i-- > 0;) {
        if (ActionOrder(bindings[i].action) <= order) break;
        at = i;
    }
    return at;
}

}  // namespace

std::string WriteConfigText(const ConfigModel& model) {
    std::string text;
    for (const char* section : {kVideoSection, kTerrainSection}) {
        text += section;
        text += '\n';
        for (const SettingSpec& spec : kSettings) {
            auto found = model.settings.find(spec.name);
            // A setting is written only under its own section header, and only if the model holds
            // it. Settings missing from the model are left out, not written as defaults.
            if (std::string_view(spec.section) != section || found == model.settings.end()) continue;
            // Only the value is written; the line number the file gave it is dropped.
            text += std::string(spec.name) + ' ' + std::to_string(found->second.value) + '\n';
        }
    }
    text += kMappingSection;
    text += '\n';
    for (const Binding& binding : model.bindings) text += binding.action + ' ' + binding.keyName + '\n';
    return text;
}

const KeyName* FindKeyByAnyName(std::string_view name) {
    // The config.cfg spelling is tried first; readable names are matched without regard to case
    // only when that fails.
    if (const KeyName* exact = FindKeyName(name)) return exact;
    for (const KeyName& entry : kKeyNames)
        if (SameIgnoringCase(name, entry.readable)) return &entry;
    return nullptr;
}

std::string ReadableKeyName(std::string_view keyName) {
    const KeyName* entry = FindKeyName(keyName);
    return entry ? entry->readable : std::string(keyName);
}

std::string ControlMismatch(const ActionSpec& action, const KeyName& key) {
    const bool axis = IsMouseAxis(key.code);
    if (action.kind == ActionKind::Turn && !axis)
        return std::string(action.name) + " turns with a mouse axis (Mouse X, Mouse Y or Mouse Wheel), not " +
               key.readable;
    if (action.kind != ActionKind::Turn && axis)
        return std::string(action.name) + " needs a key or mouse button; " + key.readable + " never fires it";
    return "";
}

std::string SetSetting(ConfigModel& model, std::string_view name, int value) {
    const SettingSpec* spec = FindSetting(name);
    if (!spec) return "unknown setting \"" + std::string(name) + "\"";
    if (!SettingValueValid(*spec, value)) return SettingRangeProblem(*spec, value);
    model.settings[spec->name] = SettingValue{value, 0};
    return "";
}

std::string BindAction(ConfigModel& model, std::string_view action, std::string_view keyName, bool replace) {
    const ActionSpec* spec = FindAction(action);
    if (!spec) return "unknown action \"" + std::string(action) + "\"";
    const KeyName* key = FindKeyByAnyName(keyName);
    if (!key) return "unknown key name \"" + std::string(keyName) + "\"";
    const std::string mismatch = ControlMismatch(*spec, *key);
    if (!mismatch.empty()) return mismatch;
    // The old keys are cleared only after every check has passed, so a refused bind never leaves
    // the action unbound.
    if (replace) UnbindAction(model, action);
    // A key the action already has is not added twice, and the call still reports success.
    for (const Binding& binding : model.bindings)
        if (binding.action == action && binding.keyName == key->name) return "";
    // The table spellings spec->name and key->name are stored, so a key given by its readable name
    // is written the way config.cfg expects.
    model.bindings.insert(model.bindings.begin() + long(InsertionPoint(model.bindings, action)),
                          Binding{spec->name, key->name, 0});
    return "";
}

std::string UnbindAction(ConfigModel& model, std::string_view action) {
    if (!FindAction(action)) return "unknown action \"" + std::string(action) + "\"";
    auto& list = model.bindings;
    // Removing every binding of the action; an action with no keys is not an error.
    list.erase(std::remove_if(list.begin(), list.end(), [&](const Binding& b) { return b.action == action; }),
               list.end());
    return "";
}

std::vector<std::string> KeysOf(const ConfigModel& model, std::string_view action) {
    std::vector<std::string> keys;
    for (const Binding& binding : model.bindings)
        if (binding.action == action) keys.push_back(binding.keyName);
    return keys;
}
