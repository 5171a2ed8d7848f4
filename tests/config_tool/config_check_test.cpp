#include "tools/config/config_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/config/shipped_config.h"

namespace {

// Binding Quit and Console stops the two file-wide "no key for" problems from showing in each case
// that appends this text.
const std::string kKeys = "[MAPPING]\nQuit ESCAPE\nConsole KEY_^\n";  // keeps the two warnings out

// A problem as the tests write it: "line: message", with "!" after the line
// when it blocks writing.
std::vector<std::string> Problems(const std::string& text) {
    std::vector<std::string> shown;
    for (const Problem& p : CheckConfigText(text).problems)
        shown.push_back(std::to_string(p.line) + (p.blocksWrite ? "!" : "") + ": " + p.message);
    return shown;
}

struct BrokenFile {
    const char* label;
    std::string text;
    std::vector<std::string> expected;
};

// Lets googletest print a failing case by its label.
void PrintTo(const BrokenFile& c, std::ostream* os) { *os << c.label; }

class ConfigCheck : public testing::TestWithParam<BrokenFile> {};

// The lists are compared in order, so each case fixes both the messages and the order in which
// they come.
TEST_P(ConfigCheck, ReportsEveryProblemWithItsLine) { EXPECT_EQ(Problems(GetParam().text), GetParam().expected); }

// ValuesTheViewerMisreads and EmptyFile bind neither Quit nor Console, so both end with the two
// line-0 problems. A close name is suggested in parentheses, as [VIDEO] for [video] or NUM_O for
// KEY_O. The last argument names each test after its case's label.
INSTANTIATE_TEST_SUITE_P(
    Files, ConfigCheck,
    testing::Values(
        BrokenFile{"TextBeforeTheFirstHeader",
                   "hello there\n[VIDEO]\nScreenX 800\n" + kKeys,
                   {"1!: \"hello\" stands outside any section and is ignored"}},
        BrokenFile{"UnknownSectionAndItsTokens",
                   "[SOUND]\nVolume 5\n[video]\nScreenX 1\n" + kKeys,
                   {"1!: unknown section \"[SOUND]\": the viewer ignores everything up to the next [VIDEO], "
                    "[TERRAIN] or [MAPPING]",
                    "3!: unknown section \"[video]\" (did you mean \"[VIDEO]\"?): the viewer ignores everything "
                    "up to the next [VIDEO], [TERRAIN] or [MAPPING]"}},
        BrokenFile{"UnknownSettings",
                   "[VIDEO]\nscreenx 800\nScreenW 600\n" + kKeys,
                   {"2!: unknown setting \"screenx\" (did you mean \"ScreenX\"?)", "3!: unknown setting \"ScreenW\""}},
        BrokenFile{
            "ValuesTheViewerMisreads",
            "[VIDEO]\nScreenX abc\nScreenY 99999999999\nColorBits 12x 5\nDepthBits 99\n"
            "[TERRAIN]\nUseVBO 2\nVboChunk 300\nUnalignedVBO\n",
            {"2!: the value of \"ScreenX\" is not a number: \"abc\"",
             "3!: the value of \"ScreenY\" is beyond the 32-bit range, so the viewer ignores it: "
             "\"99999999999\"",
             "4: the value 12 of ColorBits runs into the next token without white space", "4!: unknown setting \"x\"",
             "5: DepthBits 99 is out of range (0 to 32)", "7: UseVBO 2 is neither 0 nor 1",
             "8: VboChunk 300 is not 0 or a power of two from 2 to 32768 (the viewer then uses 512)",
             "9!: \"UnalignedVBO\" has no value at the end of the file",
             "0: no key for Quit: only closing the window quits",
             "0: no key for Console: the console, open at start, cannot be closed"}},
        // The viewer takes 1024 for ScreenX and "x" as the next setting;
        // "ScreenY" becomes x's value, 768 a setting, and so on: named once.
        BrokenFile{"ValueRunsIntoTheNextSetting",
                   "[VIDEO]\nScreenX 1024x\nScreenY 768\nFullscreen 0\n[TERRAIN]\nUseVBO 1\n" + kKeys,
                   {"2!: the value \"1024x\" of ScreenX: the viewer takes 1024, then reads \"x\" as a setting "
                    "with the value \"ScreenY\"; from there names are read as values and nothing is set until "
                    "[TERRAIN] on line 5"}},
        BrokenFile{"ValueRunsIntoTheRestOfTheFile",
                   kKeys + "[VIDEO]\nColorBits 32bits\nDepthBits 24\n",
                   {"5!: the value \"32bits\" of ColorBits: the viewer takes 32, then reads \"bits\" as a setting "
                    "with the value \"DepthBits\"; from there names are read as values and nothing is set to the "
                    "end of the file"}},
        BrokenFile{"DuplicateSettingAndBindings",
                   "[VIDEO]\nScreenX 800\nScreenX 640\n" + kKeys + "Pause KEY_P\nPause KEY_P\nCamMoveLeft KEY_P\n",
                   {"3: ScreenX is set again (first on line 2); the last value counts",
                    "8: Pause is bound to KEY_P again (first on line 7)",
                    "9: KEY_P is bound to both Pause (line 7) and CamMoveLeft"}},
        BrokenFile{"UnknownActionsAndKeyNames",
                   kKeys + "Jump SPACE\nquit ESCAPE\nCamMoveUp KEY_O\nCamMoveForward w\nCamMoveDown left_ctrl\nPause",
                   {"4!: unknown action \"Jump\"", "5!: unknown action \"quit\" (did you mean \"Quit\"?)",
                    "6!: unknown key name \"KEY_O\" (did you mean \"NUM_O\"?)",
                    "7!: unknown key name \"w\" (did you mean \"NUM_W\"?)",
                    "8!: unknown key name \"left_ctrl\" (did you mean \"LEFT_CTRL\"?)",
                    "9!: \"Pause\" has no key name at the end of the file"}},
        BrokenFile{"ControlsThatCannotDriveTheirAction",
                   "[MAPPING]\nQuit MOUSE_X\nConsole KEY_^\nCamPanLR KEY_A\n",
                   {"2: Quit needs a key or mouse button; Mouse X never fires it",
                    "4: CamPanLR turns with a mouse axis (Mouse X, Mouse Y or Mouse Wheel), not A",
                    "0: no key for Quit: only closing the window quits"}},
        BrokenFile{"BinaryBytes",
                   std::string("[VIDEO]\nScreenX 8\0\xff 00\n", 19),
                   {"2!: holds binary data (byte 0x00): this is not a configuration file"}},
        BrokenFile{"OversizedFile",
                   std::string(kMaxConfigBytes + 1, ' '),
                   {"0!: is 1048577 bytes; a configuration file has at most 1048576"}},
        BrokenFile{"EmptyFile",
                   "",
                   {"0: no key for Quit: only closing the window quits",
                    "0: no key for Console: the console, open at start, cannot be closed"}}),
    [](const testing::TestParamInfo<BrokenFile>& info) { return std::string(info.param.label); });

TEST(ConfigCheckFile, TheShippedFileHasNoProblem) {
    const CheckResult result = CheckConfigText(ShippedConfigText());
    // The message is streamed only when the check fails, so front() is reached only when there is
    // a problem.
    EXPECT_TRUE(result.problems.empty()) << result.problems.front().message;
    // The model holds one setting for each entry of kSettings.
    EXPECT_EQ(result.model.settings.size(), std::size(kSettings));
    EXPECT_FALSE(result.model.bindings.empty());
}

TEST(ConfigCheckFile, ManyProblemsAreCountedBeyondTheReportedOnes) {
    std::string text = kKeys + "[VIDEO]\n";
    // 200 unknown settings, one problem each.
    for (int i = 0; i < 200; ++i) text += "Unknown" + std::to_string(i) + " 1\n";
    const CheckResult result = CheckConfigText(text);
    // Only kMaxReportedProblems are kept and unreported counts the rest, so the two add up to 200.
    EXPECT_EQ(result.problems.size(), kMaxReportedProblems);
    EXPECT_EQ(result.problems.size() + result.unreported, 200u);
    // Unknown settings block writing, so the result is blocked.
    EXPECT_TRUE(result.blocked);
}

TEST(ConfigCheckModel, EditsMadeByTheToolAreReportedWithoutLines) {
    ConfigModel model;
    // BindAction takes display names such as "Escape" as well as tokens such as KEY_P.
    for (const auto& [action, key] : {std::pair<const char*, const char*>{"Quit", "Escape"},
                                      {"Console", "^ (left of 1)"},
                                      {"Pause", "P"},
                                      {"CamMoveLeft", "KEY_P"}})
        ASSERT_EQ(BindAction(model, action, key, false), "");
    ASSERT_EQ(SetSetting(model, "ScreenX", 800), "");
    std::vector<std::string> messages;
    for (const Problem& p : CheckModel(model)) messages.push_back(std::to_string(p.line) + ": " + p.message);
    EXPECT_EQ(messages, std::vector<std::string>{"0: KEY_P is bound to both Pause and CamMoveLeft"});
}

TEST(ConfigCheckFile, TokensAreShownQuotedEscapedAndCut) {
    EXPECT_EQ(QuoteToken("Jump"), "\"Jump\"");
    // A quote and a byte outside printable ASCII are both shown as \x escapes.
    EXPECT_EQ(QuoteToken("a\"b\xe9"), "\"a\\x22b\\xe9\"");
    // A 100-character token is cut to its first 40 characters with "..." after them.
    EXPECT_EQ(QuoteToken(std::string(100, 'K')), "\"" + std::string(40, 'K') + "...\"");
}

}  // namespace
