/*
 * Keeps the integer settings and the action bindings of one config file in a single function-local
 * record, reached through ConfigTable and ActionMap. ReadConfig empties the settings, reads the
 * whole file and hands each ConfigParser event to Apply, which stores a value, appends a binding
 * or prints one error line. KeyOf and ReportActionsWithoutKey search the bindings afterwards, and
 * TerrainSettingsFromConfig turns four settings into terrain options. ReadConfig never clears the
 * bindings, so a second read appends to them unless ActionMap::Clear runs first.
 */
#include "app/config.h"

#include "base/log.h"
#include "formats/config_syntax.h"
#include "base/read_file.h"
#include "terrain/terrain.h"

namespace {

struct Configuration {
    std::map<std::string, int> entries;
    std::vector<ActionBinding> bindings;
};

// The static is built on its first call, so the tables exist whenever any function here is first
// used.
Configuration& GetConfiguration() {
    static Configuration configuration;
    return configuration;
}

}  // namespace

namespace ConfigTable {
std::map<std::string, int>& Entries() { return GetConfiguration().entries; }

// operator[] inserts 0 for a missing key, so even reading a setting enters it into Entries.
int& Get(const std::string& key) { return Entries()[key]; }

int Get(Setting setting) { return Get(SpecOf(setting).name); }
}  // namespace ConfigTable

namespace ActionMap {
const std::vector<ActionBinding>& Bindings() { return GetConfiguration().bindings; }

void Add(std::string_view actionName, int code) {
    // FindAction gives null for an unknown name, and then nothing is appended; a binding keeps the
    // action's id, not its name.
    if (const ActionSpec* spec = FindAction(actionName)) GetConfiguration().bindings.push_back({spec->id, code});
}

void Clear() { GetConfiguration().bindings.clear(); }
}  // namespace ActionMap

namespace {

constexpr size_t kValueErrorSize = 150;  // a key and the file's path

// Stores what the file sets; values it cannot store are reported. A long key
// or path cuts the message but keeps its newline, so the next start-up line
// stays a line of its own.
void Apply(const ConfigEvent& event, const char* path) {
    const char* name = event.name.c_str();
    switch (event.kind) {
        // A later line for the same key overwrites the earlier value.
        case ConfigEvent::Value: ConfigTable::Get(event.name) = event.value; break;
        case ConfigEvent::Binding: ActionMap::Add(event.name, KeyCodeFromName(event.text)); break;
        case ConfigEvent::NoValue:
            Console::PrintfLine(kValueErrorSize, "ERROR: %s has no value in %s\n", name, path);
            break;
        case ConfigEvent::OutOfRange:
            Console::PrintfLine(kValueErrorSize, "ERROR: Value of %s in %s is out of range\n", name, path);
            break;
        case ConfigEvent::NotNumber:
            Console::PrintfLine(kValueErrorSize, "ERROR: Value of %s in %s is not a number\n", name, path);
            break;
        case ConfigEvent::NoKey:
            Console::PrintfLine(kValueErrorSize, "ERROR: Action %s has no key in %s\n", name, path);
            break;
        case ConfigEvent::Section:
        case ConfigEvent::Skipped: break;
    }
}

bool HasKey(Action action) { return KeyOf(action) != 0; }

}  // namespace

int KeyOf(Action action) {
    // Bindings whose code does not fire on a press are skipped, so with Quit bound first to a
    // mouse axis and then to a key, the key's code is returned.
    for (const ActionBinding& binding : ActionMap::Bindings())
        if (binding.action == action && FiresOnPress(binding.code)) return binding.code;
    return 0;
}

int ReadConfig(const char* path) {
    // The settings are emptied before the file is opened, so a missing file leaves no settings at
    // all and returns -1 without a message.
    ConfigTable::Entries().clear();
    std::string text;
    if (!ReadWholeFile(path, text)) return -1;
    ConfigParser parser(text);
    ConfigEvent event;
    while (parser.Next(event)) Apply(event, path);
    return 0;
}

void ReportActionsWithoutKey() {
    std::string missing;
    for (Action action : kEssentialActions) {
        if (HasKey(action)) continue;
        // Two missing actions give "A and B have no key…"; a single one gives "A has no key…",
        // since the verb is "has" only when the joined text holds no space.
        if (!missing.empty()) missing += " and ";
        missing += SpecOf(action).name;
    }
    if (missing.empty()) return;
    const char* verb = missing.find(' ') == std::string::npos ? "has" : "have";
    Console::Printf(Console::kUncut, "%s %s no key: closing the window quits\n", missing.c_str(), verb);
}

int ReadConfig() { return ReadConfig(kConfigFile); }

TerrainSettings TerrainSettingsFromConfig() {
    TerrainSettings settings;
    settings.bufferObjects = ConfigTable::Get(Setting::UseVBO) != 0;
    // Only buffer objects may hold bytes; the setting is looked up (and so
    // entered) either way.
    const bool bytes = ConfigTable::Get(Setting::UnalignedVBO) != 0;
    settings.unalignedBufferObjects = settings.bufferObjects && bytes;
    // The chunk setting is passed on as read, with no range check here.
    settings.chunkSetting = ConfigTable::Get(Setting::VboChunk);
    settings.wireframeAsLines = ConfigTable::Get(Setting::WireframeAsLines) != 0;
    return settings;
}
