// What the tool writes, the viewer's own reader reads back into exactly the
// tables the tool shows.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <unistd.h>

#include "app/config.h"
#include "tools/config/config_check.h"
#include "tools/config/config_model.h"
#include "tools/config/shipped_config.h"

namespace {

using Table = std::map<std::string, int>;
using Bindings = std::vector<std::pair<std::string, int>>;

// Both readers are reduced to this shape: settings keyed by name and bindings as ordered
// action-name/key-code pairs, so vector equality also checks the order of the bindings.
struct ViewerTables {
    Table settings;
    Bindings bindings;
};

// Writes the text to a temporary file named with the process id, so parallel test processes don't
// share a file, then reads it with the viewer's ReadConfig, which must return 0, and maps each
// resulting binding back to its action's spec name.
ViewerTables ReadWithTheViewer(const std::string& text) {
    const std::string path = testing::TempDir() + "round_trip_" + std::to_string(getpid()) + ".cfg";
    std::ofstream(path, std::ios::binary) << text;
    // Cleared first so that the bindings collected below come only from this text, not from an
    // earlier round.
    ActionMap::Clear();
    EXPECT_EQ(ReadConfig(path.c_str()), 0);
    ViewerTables tables{ConfigTable::Entries(), {}};
    for (const ActionBinding& b : ActionMap::Bindings()) tables.bindings.emplace_back(SpecOf(b.action).name, b.code);
    return tables;
}

// The tables as the tool shows them.
ViewerTables Shown(const ConfigModel& model) {
    ViewerTables tables;
    for (const auto& [name, setting] : model.settings) tables.settings[name] = setting.value;
    // Keys are compared as codes from KeyCodeFromName, so a binding written by its name and one
    // written by its readable form compare equal when they give the same code.
    for (const Binding& b : model.bindings) tables.bindings.emplace_back(b.action, KeyCodeFromName(b.keyName));
    return tables;
}

void ExpectSame(const ViewerTables& read, const ViewerTables& shown) {
    EXPECT_EQ(read.settings, shown.settings);
    EXPECT_EQ(read.bindings, shown.bindings);
}

// Most kinds take any integer in [min, max]; ChunkSide instead picks among 0 and the doublings of
// min up to max, e.g. min 16, max 128 gives {0, 16, 32, 64, 128}.
int RandomValue(const SettingSpec& spec, std::mt19937& random) {
    if (spec.kind != SettingKind::ChunkSide) return std::uniform_int_distribution<int>(spec.min, spec.max)(random);
    std::vector<int> sides = {0};
    for (int side = spec.min; side <= spec.max; side *= 2) sides.push_back(side);
    return sides[random() % sides.size()];
}

// Settings in range, bindings of fitting controls, edited the ways the tool edits.
ConfigModel RandomModel(std::mt19937& random) {
    ConfigModel model;
    for (const SettingSpec& spec : kSettings) {
        // About three settings in four are set; the rest keep their defaults, so the written text
        // covers both cases.
        if (random() % 4 != 0) {
            EXPECT_EQ(SetSetting(model, spec.name, RandomValue(spec, random)), "");
        }
    }
    // Between 0 and 29 binding edits per model.
    const int edits = int(random() % 30);
    for (int i = 0; i < edits; ++i) {
        const ActionSpec& action = kActions[random() % std::size(kActions)];
        const KeyName& key = kKeyNames[random() % std::size(kKeyNames)];
        // One edit in eight unbinds the action; otherwise the key is bound only if ControlMismatch
        // finds nothing to object to, by its name or its readable form with equal odds, and with
        // the last argument true one time in three.
        if (random() % 8 == 0) {
            UnbindAction(model, action.name);
        } else if (ControlMismatch(action, key).empty()) {
            EXPECT_EQ(BindAction(model, action.name, random() % 2 ? key.name : key.readable, random() % 3 == 0), "");
        }
    }
    return model;
}

TEST(RoundTrip, RandomValidConfigurations) {
    // The fixed seed makes every round reproducible, and SCOPED_TRACE prints the written text of a
    // failing round.
    std::mt19937 random(20261216);
    for (int round = 0; round < 200; ++round) {
        const ConfigModel model = RandomModel(random);
        const std::string text = WriteConfigText(model);
        SCOPED_TRACE(text);
        ExpectSame(ReadWithTheViewer(text), Shown(model));
        // The tool's own checker must also accept the text without blocking and rebuild the same
        // tables.
        const CheckResult checked = CheckConfigText(text);
        EXPECT_FALSE(checked.blocked);
        ExpectSame(Shown(checked.model), Shown(model));
    }
}

TEST(RoundTrip, TheShippedFile) {
    const std::string shipped = ShippedConfigText();
    const ConfigModel& model = ShippedDefaults();
    const ViewerTables original = ReadWithTheViewer(shipped);
    ExpectSame(original, Shown(model));
    // Writing the shipped defaults back out must read back exactly as the shipped file itself
    // does.
    ExpectSame(ReadWithTheViewer(WriteConfigText(model)), original);
}

}  // namespace
