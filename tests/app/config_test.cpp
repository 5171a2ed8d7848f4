/*
 * Tests ReadConfig, which reads a file of whitespace-separated tokens: in the [VIDEO] and
 * [TERRAIN] sections each key is followed by an int that goes into the global ConfigTable, and in
 * [MAPPING] each action is followed by a key name that KeyCodeFromName turns into a code for the
 * global ActionMap. Faults are reported as ERROR lines on the console log. ReadConfig empties the
 * table on each read, but bindings pile up across reads, so ReadText clears the map and the log
 * before every read.
 */
#include "app/config.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>
#include <utility>

#include "terrain/terrain.h"
#include "tests/support/console_capture.h"

namespace {

using Entries = std::map<std::string, int>;

std::string WriteConfig(const std::string& content) {
    // One file per process: test cases run as parallel processes.
    const std::string path = testing::TempDir() + "quadscape_config_" + std::to_string(getpid()) + ".cfg";
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

int ReadText(const std::string& content) {
    ActionMap::Clear();
    ResetConsoleLog();
    return ReadConfig(WriteConfig(content).c_str());
}

struct ValueCase {
    const char* label;
    std::string text;
    Entries expected;
};

// Keeps the test list readable: cases are shown by their label.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.label; }

class ConfigValues : public testing::TestWithParam<ValueCase> {};

TEST_P(ConfigValues, FillTheTable) {
    const ValueCase& c = GetParam();
    ASSERT_EQ(ReadText(c.text), 0);
    // The expected map must match exactly, so a stale entry from an earlier read would fail the
    // case.
    EXPECT_EQ(ConfigTable::Entries(), c.expected);
    EXPECT_TRUE(ActionMap::Bindings().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Reader, ConfigValues,
    testing::Values(
        ValueCase{"PairsOnOneLine", "[VIDEO]\nScreenX 1024 ScreenY 768\n", {{"ScreenX", 1024}, {"ScreenY", 768}}},
        ValueCase{"KeyAndValueOnDifferentLines", "[VIDEO]\nScreenX\n\n   1024", {{"ScreenX", 1024}}},
        ValueCase{"AllWhiteSpaceKinds",
                  "[VIDEO]\tA\r\n1\vB\f2 [TERRAIN]\r\nUseVBO\t1\r\n",
                  {{"A", 1}, {"B", 2}, {"UseVBO", 1}}},
        ValueCase{"LastValueWins", "[VIDEO] A 1 [TERRAIN] A 2 B 3 [VIDEO] B 4", {{"A", 2}, {"B", 4}}},
        ValueCase{"LowerCaseHeaderIsSkipped", "[video] ScreenX 1 [TERRAIN] UseVBO 1", {{"UseVBO", 1}}},
        ValueCase{"TextBeforeFirstHeader", "hello 5 world [VIDEO] X 3", {{"X", 3}}},
        ValueCase{"OtherSectionSkipped", "[VIDEO] X 3 [SOUND] Volume 5 Y 6 [TERRAIN] Z 7", {{"X", 3}, {"Z", 7}}},
        ValueCase{"NumberStopsBeforeText", "[VIDEO] X 12abc 7", {{"X", 12}, {"abc", 7}}},
        ValueCase{"NumberStopsBeforeHeader", "[VIDEO] X 12[TERRAIN] Y 1", {{"X", 12}, {"Y", 1}}},
        ValueCase{"Signs", "[VIDEO] A -5 B +7 C 007", {{"A", -5}, {"B", 7}, {"C", 7}}},
        ValueCase{
            "ThirtyTwoBitLimits", "[VIDEO] A 2147483647 B -2147483648", {{"A", 2147483647}, {"B", -2147483647 - 1}}},
        ValueCase{
            "OutOfRangeNotStored", "[VIDEO] A 2147483648 B -2147483649 C 99999999999999999999999 D 5", {{"D", 5}}},
        ValueCase{"NotANumberSkipped", "[VIDEO] A abc B 5 C - D 6", {{"B", 5}, {"D", 6}}},
        ValueCase{"KeyFollowedByHeader", "[VIDEO] A [TERRAIN] B 5", {{"B", 5}}},
        ValueCase{"KeyWithoutValueAtEnd", "[VIDEO] A 1 B", {{"A", 1}}}, ValueCase{"EmptyFile", "", {}},
        ValueCase{"NoKnownSection", "ScreenX 1024 [SOUND] On 1", {}},
        ValueCase{"GarbageBytes",
                  std::string("\0\xff\x80 [VIDEO] A\0 1 \xfe 2", 20),
                  {{std::string("A\0", 2), 1}, {"\xfe", 2}}}),
    [](const testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.label); });

TEST(Config, BadValuesAreReportedOnTheConsole) {
    ReadText("[VIDEO] A abc B 99999999999 C");
    // Writing an empty file here only yields the same path as the read above, for building the
    // expected messages.
    const std::string path = WriteConfig("");
    EXPECT_EQ(ConsoleLog(), "ERROR: Value of A in " + path + " is not a number\n" + "ERROR: Value of B in " + path +
                                " is out of range\n" + "ERROR: C has no value in " + path + "\n");
}

TEST(Config, ACutValueErrorKeepsItsNewline) {
    // Each error line is cut to 148 characters and then ended with its newline: "ERROR: Value of "
    // is 16 characters, leaving 132 for the key, and "ERROR: Action " is 14, leaving 134.
    const std::string key(300, 'K');
    ReadText("[VIDEO] " + key + " abc [MAPPING] " + key);
    const std::string log = ConsoleLog();
    const std::string line = "ERROR: Value of " + key.substr(0, 149 - 16 - 1) + "\n";
    ASSERT_EQ(log.size(), 2 * 149u);
    EXPECT_EQ(log.substr(0, 149), line);
    EXPECT_EQ(log.substr(149), "ERROR: Action " + key.substr(0, 149 - 14 - 1) + "\n");
}

TEST(Config, ReaderEndsOnAHugeToken) {
    // A 1 MiB key is read whole and still followed by its value and the next pair.
    ASSERT_EQ(ReadText("[VIDEO] " + std::string(1 << 20, 'K') + " 4 Y 2"), 0);
    EXPECT_EQ(ConfigTable::Get(std::string(1 << 20, 'K')), 4);
    EXPECT_EQ(ConfigTable::Get("Y"), 2);
}

TEST(Config, MissingFileFailsAndEmptiesTheTable) {
    ReadText("[VIDEO] Stale 1");
    ASSERT_EQ(ConfigTable::Entries().size(), 1u);
    // A read that cannot open the file returns -1 and still empties the table.
    EXPECT_EQ(ReadConfig((testing::TempDir() + "no_such_dir/config.cfg").c_str()), -1);
    EXPECT_TRUE(ConfigTable::Entries().empty());
}

TEST(Config, GetInsertsMissingKeysAndReturnsAWritableReference) {
    ReadText("[VIDEO] ScreenX 800");
    // Looking up an absent key enters it with 0, so Get changes the table even when only reading.
    EXPECT_EQ(ConfigTable::Get("Fullscreen"), 0);
    EXPECT_EQ(ConfigTable::Entries().count("Fullscreen"), 1u);
    int& width = ConfigTable::Get("ScreenX");
    width = 1024;
    // A later insertion must not move the entry that the earlier reference points to.
    ConfigTable::Get("Other");  // a later insertion leaves the reference valid
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(ConfigTable::Get("ScreenX"), 1024);
}

// Non-zero switches are on; a missing setting reads 0 and is entered, as
// every lookup of the table enters it.
TEST(Config, TerrainSettingsAsValues) {
    struct Case {
        const char* text;
        bool bufferObjects, byteHeights;
        int chunkSetting;
        bool wireframeAsLines;
    };
    const Case cases[] = {
        {"[TERRAIN] UseVBO 1 UnalignedVBO 0 VboChunk 256 WireframeAsLines 1", true, false, 256, true},
        {"[TERRAIN] UseVBO -2 UnalignedVBO 7", true, true, 0, false},
        {"[TERRAIN] UseVBO 0 UnalignedVBO 1", false, false, 0, false},  // bytes only in buffer objects
        {"[VIDEO] VboChunk 64", false, false, 64, false},
    };
    for (const Case& c : cases) {
        ReadText(c.text);
        const TerrainSettings read = TerrainSettingsFromConfig();
        EXPECT_EQ(read.bufferObjects, c.bufferObjects) << c.text;
        EXPECT_EQ(read.unalignedBufferObjects, c.byteHeights) << c.text;
        EXPECT_EQ(read.chunkSetting, c.chunkSetting) << c.text;
        EXPECT_EQ(read.wireframeAsLines, c.wireframeAsLines) << c.text;
        // Building the settings looks up each of the four keys, so each is entered even when the
        // file lacks it.
        for (const char* key : {"UseVBO", "UnalignedVBO", "VboChunk", "WireframeAsLines"})
            EXPECT_EQ(ConfigTable::Entries().count(key), 1u) << c.text << ": " << key;
    }
}

std::vector<std::pair<std::string, int>> Bindings() {
    std::vector<std::pair<std::string, int>> result;
    for (const ActionBinding& b : ActionMap::Bindings()) result.emplace_back(SpecOf(b.action).name, b.code);
    return result;
}

TEST(ConfigMapping, BindingsInFileOrderWithDuplicates) {
    ASSERT_EQ(ReadText("[VIDEO]\nScreenX 1024\n[MAPPING]\nQuit ESCAPE\nConsole KEY_^\n"
                       "CamMoveForward NUM_W\nCamPanLR MOUSE_X\nCamMoveForward KEY_O\n"
                       "Quit ESCAPE\n[TERRAIN] UseVBO 1\n"),
              0);
    // Bindings keep file order and duplicates: NUM_W gives 'W' (87), while KEY_O and MOUSE_X give
    // 0, and [TERRAIN] after [MAPPING] goes back to reading values.
    const std::vector<std::pair<std::string, int>> expected = {
        {"Quit", 257}, {"Console", 94}, {"CamMoveForward", 87}, {"CamPanLR", 0}, {"CamMoveForward", 0}, {"Quit", 257}};
    EXPECT_EQ(Bindings(), expected);
    EXPECT_EQ(ConfigTable::Entries(), (Entries{{"ScreenX", 1024}, {"UseVBO", 1}}));
}

TEST(ConfigMapping, LastBindingEnteredOnceWhateverTheEnding) {
    // Whether the last binding ends at the end of file, a newline or a CRLF and a blank line, it
    // is entered once and nothing is reported.
    for (const char* text : {"[MAPPING] Pause KEY_P", "[MAPPING] Pause KEY_P\n", "[MAPPING] Pause KEY_P\r\n\n"}) {
        ReadText(text);
        EXPECT_EQ(ActionMap::Bindings().size(), 1u) << text;
        EXPECT_EQ(ConsoleLog(), "") << text;
    }
}

TEST(ConfigMapping, ActionWithoutKeyAtEndIsReportedAndNotBound) {
    // The trailing action with no key after it is reported and left out, while the earlier binding
    // is kept.
    ReadText("[MAPPING] Quit ESCAPE Pause");
    const std::string path = WriteConfig("");
    EXPECT_EQ(Bindings(), (std::vector<std::pair<std::string, int>>{{"Quit", 257}}));
    EXPECT_EQ(ConsoleLog(), "ERROR: Action Pause has no key in " + path + "\n");
}

TEST(ConfigMapping, EveryReadAppendsToTheActionMap) {
    ReadText("[MAPPING] Quit ESCAPE");
    // A second ReadConfig without clearing adds its binding to the one already present.
    ASSERT_EQ(ReadConfig(WriteConfig("[MAPPING] Pause KEY_P").c_str()), 0);
    EXPECT_EQ(ActionMap::Bindings().size(), 2u);
}

TEST(ConfigMapping, QuitOrConsoleWithoutAKeyIsNamedInOneLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"[MAPPING] Quit ESCAPE Console KEY_^", ""},
        {"", "Quit and Console have no key: closing the window quits\n"},
        {"[MAPPING] Console KEY_^", "Quit has no key: closing the window quits\n"},
        {"[MAPPING] Quit MOUSE_LEFT", "Console has no key: closing the window quits\n"},
        // An unknown key name binds code 0, which is the horizontal mouse axis.
        {"[MAPPING] Quit KEY_O Console MOUSE_Y", "Quit and Console have no key: closing the window quits\n"},
    };
    for (const auto& [text, expected] : cases) {
        ReadText(text);
        // The log is reset after the read so only what ReportActionsWithoutKey writes is compared.
        ResetConsoleLog();
        ReportActionsWithoutKey();
        EXPECT_EQ(ConsoleLog(), expected) << text;
    }
}

TEST(KeyCodeFromName, LettersDigitsAndKeypad) {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        // Letters give their upper-case character code, but O and W are read only with the NUM_
        // prefix; KEY_O and KEY_W are refused below.
        const std::string prefix = (letter == 'O' || letter == 'W') ? "NUM_" : "KEY_";
        EXPECT_EQ(KeyCodeFromName(prefix + letter), letter) << letter;
    }
    for (int digit = 0; digit < 10; ++digit) {
        EXPECT_EQ(KeyCodeFromName("KEY_" + std::to_string(digit)), '0' + digit);
        // Digits give their character code under KEY_ and 302 plus the digit under NUM_.
        EXPECT_EQ(KeyCodeFromName("NUM_" + std::to_string(digit)), 302 + digit);
    }
}

TEST(KeyCodeFromName, NamedKeys) {
    const std::pair<const char*, int> table[] = {
        {"KEY_^", 94},        {"KEY_~", 126},       {"KEY_.", 46},         {"KEY_,", 44},         {"KEY_-", 45},
        {"NUM_/", 312},       {"NUM_*", 313},       {"NUM_-", 314},        {"NUM_+", 315},        {"NUM_.", 316},
        {"NUM_=", 317},       {"NUM_ENTER", 318},   {"LEFT_SHIFT", 287},   {"RIGHT_SHIFT", 288},  {"LEFT_CTRL", 289},
        {"RIGHT_CTRL", 290},  {"LEFT_ALT", 291},    {"RIGHT_ALT", 292},    {"ENTER", 294},        {"CURSOR_UP", 283},
        {"CURSOR_DOWN", 284}, {"CURSOR_LEFT", 285}, {"CURSOR_RIGHT", 286}, {"BACKSPACE", 295},    {"DELETE", 297},
        {"INSERT", 296},      {"HOME", 300},        {"PAGEUP", 298},       {"PAGEDOWN", 299},     {"ESCAPE", 257},
        {"SPACE", 32},        {"MOUSE_LEFT", 350},  {"MOUSE_RIGHT", 351},  {"MOUSE_MIDDLE", 352}, {"MOUSE_X", 0},
        {"MOUSE_Y", 1},       {"MOUSE_Z", 2}};
    for (const auto& [name, code] : table) EXPECT_EQ(KeyCodeFromName(name), code) << name;
}

TEST(KeyCodeFromName, UnknownTextsGiveZero) {
    for (const char* name :
         {"", "KEY_O", "KEY_W", "NUM_A", "key_a", "KEY_AA", "KEY_", "F1", "TAB", "END", "escape", "ESCAPE ", "MOUSE_W"})
        EXPECT_EQ(KeyCodeFromName(name), 0) << '"' << name << '"';
    // An embedded NUL after a valid name makes it unknown, so the whole string is compared, not
    // just its C-string prefix.
    EXPECT_EQ(KeyCodeFromName(std::string("ESCAPE\0", 7)), 0);
}

}  // namespace
