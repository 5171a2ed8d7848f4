/*
 * Exercises the console core directly: the ring of log lines that Print writes into, the Printf
 * and PrintfLine formatters with their buffer sizes, the stderr mirror switched by an environment
 * variable, line execution, parameter slots and their conversion, and the command name tree with
 * its listing. Most tests use ConsoleTest and read the log through ConsoleLog after
 * ResetConsoleLog. The mirror is checked by running this same binary again with a filter that
 * selects one child test. The duplicate-name tests add commands under 'z', and their fixture
 * removes them again from both the list and the tree.
 */
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "console/console.h"
#include "tests/console/console_test_support.h"

using Console::GetState;
using Console::Print;

class LogRing : public ConsoleTest {};

// Text without a newline is appended to the current line; currentLine advances once per newline,
// so two closed lines give 2. Tabs and ^ colour codes are stored as written.
TEST_F(LogRing, TextWithoutNewlineIsContinuedByTheNextPrint) {
    Print("Fps");
    Print(" ");
    Print("enabled\n");
    Print("tab\tand ^ff0000colour kept\n");
    EXPECT_EQ(ConsoleLog(), "Fps enabled\ntab\tand ^ff0000colour kept\n");
    EXPECT_EQ(Console::GetLog().currentLine, 2u);
}

TEST_F(LogRing, TwoHundredNewlinesWrapToLineZeroAndEmptyIt) {
    Print("first line ever\n");
    Print("second\n");
    // Together with the two prints above this makes kLogLines newlines, so the index comes back to
    // 0 and that slot, the oldest line, is emptied.
    for (int i = 2; i < Console::kLogLines; ++i) Print("\n");
    EXPECT_EQ(Console::GetLog().currentLine, 0u);
    EXPECT_EQ(Console::GetLog().lines[0], "");        // the oldest line is gone
    EXPECT_EQ(Console::GetLog().lines[1], "second");  // the next oldest is still there
    Print("wrapped");
    EXPECT_EQ(Console::GetLog().lines[0], "wrapped");
    Print("\n");
    EXPECT_EQ(Console::GetLog().currentLine, 1u);
    EXPECT_EQ(Console::GetLog().lines[1], "");
}

TEST_F(LogRing, EmptyAndNullTextsChangeNothing) {
    // Both an empty string and a null pointer are accepted and leave the log and index untouched.
    Print("");
    Print(nullptr);
    EXPECT_EQ(ConsoleLog(), "");
    EXPECT_EQ(Console::GetLog().currentLine, 0u);
}

class Formatter : public ConsoleTest {};

// A message cut at its buffer loses the rest of the text; the line variant
// puts the final newline back in the last kept character.
TEST_F(Formatter, CutsAtTheBufferAndTheLineVariantKeepsTheNewline) {
    struct Case {
        size_t bufferSize;
        const char* name;
        const char* printed;
        const char* printedAsLine;
    };
    // The buffer size counts the terminating null, so 12 keeps 11 characters: "name fits.\n" is
    // exactly 11 and fits, while "name fitsX.\n" loses its newline. The line variant puts "\n" in
    // the last kept character, giving "name fitsX\n".
    const Case cases[] = {
        {12, "fits", "name fits.\n", "name fits.\n"},
        {12, "fitsX", "name fitsX.", "name fitsX\n"},  // exactly one character too long
        {12, "much too long", "name much t", "name much \n"},
        {6, "x", "name ", "name\n"},
    };
    for (const Case& c : cases) {
        ResetConsoleLog();
        Console::Printf(c.bufferSize, "name %s.\n", c.name);
        EXPECT_EQ(ConsoleLog(), c.printed) << c.name;
        ResetConsoleLog();
        Console::PrintfLine(c.bufferSize, "name %s.\n", c.name);
        EXPECT_EQ(ConsoleLog(), c.printedAsLine) << c.name;
    }
}

TEST_F(Formatter, CutTextLeavesTheLineOpenForTheNextPrint) {
    // A buffer of 8 keeps the 7 characters "12345 a" and no newline, so the next Print continues
    // the same line.
    Console::Printf(8, "%d apples\n", 12345);
    Print("|next\n");
    EXPECT_EQ(ConsoleLog(), "12345 a|next\n");
}

TEST_F(Formatter, LongTextsAreKeptWholeUncutAndCutBeyondTheLargestStackBuffer) {
    const std::string name(1000, 'n');
    // kUncut keeps the whole 1000-character name.
    Console::Printf(Console::kUncut, "ERROR: Opening file %s failed\n", name.c_str());
    EXPECT_EQ(ConsoleLog(), "ERROR: Opening file " + name + " failed\n");
    ResetConsoleLog();
    // 500 keeps 499 characters, and the last becomes the newline: 498 n's followed by "\n".
    Console::PrintfLine(500, "%s\n", name.c_str());
    EXPECT_EQ(ConsoleLog(), name.substr(0, 498) + "\n");
}

// The mirror is read once per process, so it is checked in a child run of
// this binary with the variable set.
TEST(ConsoleEchoChild, PrintsKnownText) { Print("mirror\t^00ff00line\npart two\n"); }

// Prefixes the command with the variable (an assignment or env -u), runs this binary found through
// /proc/self/exe with only the child test, and returns what it wrote to stderr. The order 2>&1
// 1>/dev/null matters: stderr is pointed at the pipe first, then stdout alone is discarded.
static std::string StderrOfChild(const char* variable) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string command =
        std::string(variable) + " '" + self + "' --gtest_filter=ConsoleEchoChild.PrintsKnownText 2>&1 1>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[256];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    pclose(pipe);
    return out;
}

TEST(ConsoleEcho, MirrorsEveryPrintToStderrOnlyWhenTheVariableIsOne) {
    // Only the value 1 mirrors, byte for byte, tab and colour code included; 0 and an unset
    // variable give nothing.
    EXPECT_EQ(StderrOfChild("QUADSCAPE_ECHO_LOG=1"), "mirror\t^00ff00line\npart two\n");
    EXPECT_EQ(StderrOfChild("QUADSCAPE_ECHO_LOG=0"), "");
    EXPECT_EQ(StderrOfChild("env -u QUADSCAPE_ECHO_LOG"), "");
}

class ExecuteLine : public ConsoleTest {};

TEST_F(ExecuteLine, EchoAndDecisionForTypedLines) {
    struct Case {
        const char* typed;
        const char* log;
    };
    // A lone "." is dropped for an integer parameter but becomes "0.0" for a float one; a missing
    // parameter, as in camrotate with three of four, gives Incomplete parameters.
    const Case cases[] = {
        {"\n", " : \nUnknown command\n\n"},
        {"camset\n", " : camset\nUnknown command\n\n"},
        {"tersetlod\n", " : tersetlod\nIncomplete parameters\n\n"},
        {"tersetlod \n", " : tersetlod \nIncomplete parameters\n\n"},
        {"camrotate 30 1 0\n", " : camrotate 30 1 0 \nIncomplete parameters\n\n"},
        {"tersetlod .\n", " : tersetlod \nIncomplete parameters\n\n"},  // "." is no digit
        {"tersetlodstep .\n", " : tersetlodstep 0.0 \n\n"},             // no terrain: runs, prints nothing
        {"teruselod\n", " : teruselod\n\n"},
    };
    S().autotype = false;
    for (const Case& c : cases) {
        ResetConsoleLog();
        Type(c.typed);
        EXPECT_EQ(ConsoleLog(), c.log) << "typed: " << c.typed;
        // After every line, known or not, the parameter index, the typed name and the tree
        // position are back at their start.
        EXPECT_EQ(S().paramIndex, -1);
        EXPECT_EQ(S().typedName, "");
        EXPECT_EQ(S().currentNode, &S().nameTree);
    }
}

TEST_F(ExecuteLine, ResetsTheScrollOffset) {
    S().scrollOffset = 20;
    // Executing even an empty line scrolls the view back to the newest line.
    Console::Execute();
    EXPECT_EQ(S().scrollOffset, 0u);
}

TEST(NextParameter, LoneDotBecomesZeroAndTheIndexStopsAtTheLastSlot) {
    Console::State& s = GetState();
    Console::ClearLine();
    s.paramIndex = 0;
    s.paramValues[0] = ".";
    s.paramValues[1] = "stale";
    // A lone "." becomes "0.0", the index moves on and the next slot is emptied of stale text; at
    // the last slot the index stays and that slot is emptied instead.
    Console::NextParameter();
    EXPECT_EQ(s.paramValues[0], "0.0");
    EXPECT_EQ(s.paramIndex, 1);
    EXPECT_EQ(s.paramValues[1], "");
    s.paramIndex = Console::kParamSlots - 1;
    s.paramValues[s.paramIndex] = "7";
    Console::NextParameter();
    EXPECT_EQ(s.paramIndex, Console::kParamSlots - 1);
    EXPECT_EQ(s.paramValues[s.paramIndex], "");
    Console::ClearLine();
}

TEST(ParamConversion, FollowsTheRulesOfEachType) {
    EXPECT_EQ(Console::ParamInt(""), 0);
    EXPECT_EQ(Console::ParamInt("1025"), 1025);
    // An out-of-range integer clamps to the int maximum, 2147483647.
    EXPECT_EQ(Console::ParamInt("99999999999999999999"), 2147483647);
    EXPECT_FLOAT_EQ(Console::ParamFloat(""), 0.0f);
    EXPECT_FLOAT_EQ(Console::ParamFloat("5."), 5.0f);
    EXPECT_FLOAT_EQ(Console::ParamFloat(".5"), 0.5f);
    EXPECT_FLOAT_EQ(Console::ParamFloat("0.0"), 0.0f);
    EXPECT_TRUE(Console::ParamBool("1"));
    EXPECT_FALSE(Console::ParamBool("0"));
    EXPECT_FALSE(Console::ParamBool(""));
    // Only the exact text "1" is true.
    EXPECT_FALSE(Console::ParamBool("11"));
}

class ListCommands : public ConsoleTest {};

TEST_F(ListCommands, PrintsAllCommandsInByteOrderWithTheirParameters) {
    Console::ListCommands();
    // Names come in byte order, framed by a leading newline and a trailing blank line.
    EXPECT_EQ(ConsoleLog(),
              "\nAvailable Console Commands:\n"
              "autotype\n"
              "camrotate <fDegree> <fAxisX> <fAxisY> <fAxisZ>\n"
              "camsetfov <fFoV>\n"
              "camsetposition <fX> <fY> <fZ>\n"
              "camsetviewdistance <fNear> <fFar>\n"
              "drawboundingboxes\n"
              "drawfps\n"
              "drawquadtree\n"
              "externalcam\n"
              "listcommands\n"
              "partcreatesystem\n"
              "partdeletesystem <iSystem>\n"
              "partenableparticles\n"
              "partenablesystem <iSystem> <bEnable>\n"
              "partinitsystem <iSystem> <iCount> <fLifetime> <fSize> <sTexture> <fR> <fG> <fB> <fA>\n"
              "partlistsystems\n"
              "partpausesystem <iSystem> <bPause>\n"
              "partpointsprites\n"
              "partresetsystem <iSystem> <bRun>\n"
              "partsetamount <iSystem> <iCount>\n"
              "partsetcolor <iSystem> <fR> <fG> <fB> <fA>\n"
              "partsetlifetime <iSystem> <fLifetime>\n"
              "partsetsize <iSystem> <fSize>\n"
              "partsettexture <iSystem> <sFilename>\n"
              "profiler\n"
              "script <sScript>\n"
              "setfogdensity <fDensity>\n"
              "setmovementspeed <fSpeed> <sUnit>\n"
              "tercreatemap <iMapSize> <iPatchSize>\n"
              "terdrawwater\n"
              "terloadmap <sFilename> <iMapSize> <iPatchSize>\n"
              "terloddistance\n"
              "tersetbasemap <sFilename>\n"
              "tersetlod <iLoD>\n"
              "tersetlodstep <fLodStep>\n"
              "tersetthreshold <fLodThreshold>\n"
              "teruselod\n"
              "wireframe\n"
              "\n");
}

TEST_F(ListCommands, TreeHoldsEveryPrefixAndOnlyLeavesWithoutCommandsAreAbsent) {
    // Walk the whole tree: every childless node holds a command, and every
    // listed name leads to its own command.
    std::vector<const Console::Node*> pending{&S().nameTree};
    // Depth-first walk with an explicit stack; each child must point back to the node it hangs
    // from.
    while (!pending.empty()) {
        const Console::Node* node = pending.back();
        pending.pop_back();
        if (node->children.empty()) {
            EXPECT_NE(node->command, nullptr);
        }
        for (const auto& child : node->children) {
            EXPECT_EQ(child.second->parent, node);
            pending.push_back(child.second.get());
        }
    }
    for (const Console::Command* command : S().commandList) {
        const Console::Node* node = &S().nameTree;
        // at() throws if any prefix of a listed name is missing from the tree.
        for (char c : command->name) node = node->children.at(c).get();
        EXPECT_EQ(node->command, command);
    }
}

// A command that records that it ran; used to register duplicates under a
// first letter no real command uses, removed again after the test.
struct Recorder : Console::Command {
    int runs = 0;
    void Execute(const std::string*) override { ++runs; }
};

class DuplicateNames : public ConsoleTest {
protected:
    // The recorders are fixture members whose lifetime ends with the test, so they are removed
    // from the list and their whole 'z' subtree is dropped before the base TearDown.
    void TearDown() override {
        auto& list = S().commandList;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [this](Console::Command* c) { return c == &first || c == &second; }),
                   list.end());
        S().nameTree.children.erase('z');
        ConsoleTest::TearDown();
    }
    Recorder first, second;
};

TEST_F(DuplicateNames, BothAreListedAndTheLastRegisteredRuns) {
    Console::RegisterCommand(&first, "zdup", {});
    Console::RegisterCommand(&second, "zdup", {});
    Console::ListCommands();
    const std::string log = ConsoleLog();
    // Both entries are listed, after wireframe, since 'z' sorts last.
    EXPECT_NE(log.find("wireframe\nzdup\nzdup\n\n"), std::string::npos) << log;
    ResetConsoleLog();
    Type("zdup\n");
    EXPECT_EQ(first.runs, 0);
    // Only the second runs: the name's node holds the last command registered under it.
    EXPECT_EQ(second.runs, 1);
}
