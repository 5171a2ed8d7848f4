/*
 * Runs Console::RunScript on script files written into a scratch folder, then compares the console
 * log, the terrain and fps switches and the console state S() with what each case expects.
 * KeepFlag and KeepSwitch set a switch for one test and put it back when the test ends, so a
 * toggle never leaks into the next test. The cases cover comments, letter case, stray bytes, an
 * unfinished last line, nested and self-running scripts, missing or non-regular files, and the
 * size and nesting limits. Typing over a script run is covered too.
 */
#include <sys/stat.h>

#include <string>

#include "app/overlay.h"
#include "app/profiler.h"
#include "console/console.h"
#include "terrain/terrain.h"
#include "tests/console/console_test_support.h"

namespace {

// Puts a switch back as it was when the test ends.
class KeepFlag {
public:
    // flag_ is bound and saved_ reads the old value in the initialiser list, before the body
    // overwrites it, so the saved value is the one from before the test.
    explicit KeepFlag(bool& flag, bool value) : flag_(flag), saved_(flag) { flag_ = value; }
    ~KeepFlag() { flag_ = saved_; }

private:
    // A reference, so the flag must outlive the guard.
    bool& flag_;
    bool saved_;
};

// The same for a switch kept behind functions.
class KeepSwitch {
public:
    // get is called once, here, and not kept; only set is needed to restore.
    KeepSwitch(bool (*get)(), void (*set)(bool), bool value) : set_(set), saved_(get()) { set_(value); }
    ~KeepSwitch() { set_(saved_); }

private:
    void (*set_)(bool);
    bool saved_;
};

class Script : public ConsoleTest {
protected:
    ScratchDir dir;
};

// By the expected log, the comment lines leave no echo, "Wireframe" is typed as "wireframe", and
// the empty line runs as an empty command that is reported unknown.
TEST_F(Script, CommentsEmptyLinesAndCaseAreHandledAsTyped) {
    KeepFlag wire(TerrainDebug().wireframe, false);
    ScratchDir::Write("a.csf", "# a comment: wireframe\nWireframe\n\n#last comment without newline");
    Console::RunScript("a.csf");
    EXPECT_EQ(ConsoleLog(), " : wireframe\nWireframe enabled\n\n : \nUnknown command\n\n");
    EXPECT_TRUE(TerrainDebug().wireframe);
    EXPECT_EQ(S().typedName, "");
    EXPECT_TRUE(S().autotype);  // switched off while the file ran, then restored
}

TEST_F(Script, RestoresAutotypeWhenItWasOff) {
    ScratchDir::Write("a.csf", "\n");
    S().autotype = false;
    Console::RunScript("a.csf");
    EXPECT_FALSE(S().autotype);
}

// The first line toggles the quadtree on; the second is only typed, so the flag stays on and one
// echo is logged.
TEST_F(Script, LastLineWithoutNewlineIsTypedButNotRun) {
    KeepFlag quadtree(TerrainDebug().quadtree, false);
    ScratchDir::Write("a.csf", "drawquadtree\ndrawquadtree");
    Console::RunScript("a.csf");
    EXPECT_TRUE(TerrainDebug().quadtree);
    EXPECT_EQ(S().typedName, "drawquadtree");
    EXPECT_EQ(ConsoleLog(), " : drawquadtree\nQuadtree drawing enabled\n\n");
}

TEST_F(Script, GarbageBytesAreRefusedLikeForeignKeys) {
    KeepFlag wire(TerrainDebug().wireframe, false);
    // The length 15 keeps the embedded zero byte: 4 + 2 + 1 + 6 + 2 bytes. Every byte outside
    // "wireframe" is dropped, and the last line drops to an empty command.
    ScratchDir::Write("a.csf", std::string("wire\xc3\xa9\0fr!ame\r\n", 15) + "\xff\x80\n");
    Console::RunScript("a.csf");
    EXPECT_TRUE(TerrainDebug().wireframe);
    EXPECT_EQ(ConsoleLog(), " : wireframe\nWireframe enabled\n\n : \nUnknown command\n\n");
}

// "cam" is left typed with autotype off; the script's echo still starts a fresh " : " line, and
// its command is not joined to "cam".
TEST_F(Script, StartsAFreshLineInsideATypedLine) {
    KeepSwitch fps(FpsEnabled, SetFpsEnabled, true);
    ScratchDir::Write("a.csf", "drawfps\n");
    S().autotype = false;
    Type("cam");
    Console::RunScript("a.csf");
    EXPECT_FALSE(FpsEnabled());
    EXPECT_EQ(ConsoleLog(), " : drawfps\nFps disabled\n\n");
}

TEST_F(Script, NestedScriptRunsCompletelyBeforeTheNextLine) {
    KeepSwitch fps(FpsEnabled, SetFpsEnabled, true);
    KeepSwitch profiler(Profiler::Enabled, Profiler::SetEnabled, true);
    ScratchDir::Write("outer.csf", "script my_inner\ndrawfps\n");  // "_" is no console character
    ScratchDir::Write("myinner.csf", "profiler\n");
    Console::RunScript("outer.csf");
    // The inner script's echo and output sit between the outer "script" echo and its closing blank
    // line, before "drawfps" runs.
    EXPECT_EQ(ConsoleLog(),
              " : script myinner \n"
              " : profiler\nProfiler disabled\n\n"
              "\n"
              " : drawfps\nFps disabled\n\n");
}

TEST_F(Script, MissingFileIsReported) {
    Console::RunScript("nosuch.csf");
    EXPECT_EQ(ConsoleLog(), "Scriptfile nosuch.csf not found!\n");
    ResetConsoleLog();
    S().autotype = false;
    Type("script nosuch\n");
    EXPECT_EQ(ConsoleLog(), " : script nosuch \nScriptfile nosuch.csf not found!\n\n");
}

// Folders, devices and pipes are no script files: they would run nothing,
// never end (/dev/zero) or wait for a writer for ever (a pipe).
TEST_F(Script, OnlyRegularFilesRun) {
    // The names are relative, so they are created where RunScript looks for "d.csf" and "p.csf".
    ASSERT_EQ(mkdir("d.csf", 0755), 0);
    ASSERT_EQ(mkfifo("p.csf", 0644), 0);
    for (const char* path : {"d.csf", "p.csf", "/dev/zero"}) {
        ResetConsoleLog();
        Console::RunScript(path);
        EXPECT_EQ(ConsoleLog(), std::string("Scriptfile ") + path + " not found!\n");
    }
    ResetConsoleLog();
    S().autotype = false;
    // The "script" command adds ".csf", so a folder is refused through the console as well.
    Type("script d\n");
    EXPECT_EQ(ConsoleLog(), " : script d \nScriptfile d.csf not found!\n\n");
}

// A script stops after 1 MB: what came before ran, the line cut in two is
// dropped, nothing after it runs.
TEST_F(Script, LongScriptStopsAtTheSizeLimit) {
    KeepFlag wire(TerrainDebug().wireframe, false);
    KeepFlag quadtree(TerrainDebug().quadtree, false);
    const std::string head = "wireframe\n#", cut = "drawquadtree\n";
    // A comment that ends so that the last line starts 3 bytes before the limit.
    const auto withComment = [&](size_t commentBytes) { return head + std::string(commentBytes, 'x') + "\n" + cut; };
    // With a limit of 1048576 and an 11-byte head, the comment takes 1048561 bytes. The text is
    // then 11 + 1048561 + 1 + 13 = 1048586, and "drawquadtree" starts at byte 1048573, 3 bytes
    // before the limit.
    std::string text = withComment(Console::kMaxScriptBytes - head.size() - 4);
    ASSERT_EQ(text.size(), size_t(Console::kMaxScriptBytes) + cut.size() - 3);
    ScratchDir::Write("big.csf", text);
    Console::RunScript("big.csf");
    EXPECT_EQ(ConsoleLog(),
              " : wireframe\nWireframe enabled\n\nERROR: Script big.csf is longer than 1048576 bytes, "
              "stopped there\n");
    EXPECT_TRUE(TerrainDebug().wireframe);
    EXPECT_FALSE(TerrainDebug().quadtree);
    EXPECT_EQ(S().typedName, "") << "the cut line is not left typed";
    EXPECT_TRUE(S().autotype);

    // Exactly at the limit the whole file runs.
    text = withComment(Console::kMaxScriptBytes - head.size() - 1 - cut.size());
    ASSERT_EQ(text.size(), size_t(Console::kMaxScriptBytes));
    ScratchDir::Write("big.csf", text);
    ResetConsoleLog();
    Console::RunScript("big.csf");
    EXPECT_TRUE(TerrainDebug().quadtree);
    EXPECT_EQ(ConsoleLog().find("ERROR"), std::string::npos);
}

// The full message is 11 + 43 + 12 = 66 characters, so the cut falls inside the path and drops the
// newline.
TEST_F(Script, MissingFileMessageIsCutAtFortyNineCharacters) {
    const std::string path = "a-very-long-script-name-that-is-missing.csf";
    Console::RunScript(path.c_str());
    const std::string full = "Scriptfile " + path + " not found!\n";
    EXPECT_EQ(ConsoleLog(), full.substr(0, 49));
}

TEST_F(Script, SelfRunningScriptStopsAtTheNestingLimit) {
    ScratchDir::Write("self.csf", "script self\n");
    Console::RunScript("self.csf");
    const std::string log = ConsoleLog();
    const std::string error = "ERROR: Scripts nested deeper than 16, self.csf not run\n";
    ASSERT_NE(log.find(error), std::string::npos) << log;
    EXPECT_EQ(log.find(error), log.rfind(error));  // reported once
    size_t echoes = 0;
    for (size_t at = log.find(" : script self \n"); at != std::string::npos; at = log.find(" : script self \n", at + 1))
        ++echoes;
    // One echo per level up to the depth limit; the next level is refused with the single error
    // line.
    EXPECT_EQ(echoes, size_t(Console::kMaxScriptDepth));
    EXPECT_TRUE(S().autotype);
    EXPECT_EQ(S().paramIndex, -1);
    // The limit was unwound: a script runs again afterwards.
    ResetConsoleLog();
    ScratchDir::Write("ok.csf", "\n");
    Console::RunScript("ok.csf");
    EXPECT_EQ(ConsoleLog(), " : \nUnknown command\n\n");
}

}  // namespace
