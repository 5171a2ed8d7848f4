/*
 * Drives the configuration tool end to end on a file in a temporary folder. Each run parses its
 * arguments with ParseOptions, runs them with RunOptions while its output and error streams are
 * captured in memory, and the test then reads back the file, its .bak copy and what the folder
 * holds. The tests cover writes and backups, refusals that leave the file as it was, the --check
 * report, the --show listing, and argument errors found before anything runs.
 */
#include "tools/config/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/temp_dir.h"
#include "tools/config/shipped_config.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary, so line endings are compared as written.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ConfigCommandLine : public testing::Test {
protected:
    void SetUp() override {
        // ASSERT here stops the test when the temporary folder could not be made.
        ASSERT_FALSE(folder_.Path().empty());
        path_ = folder_.Path("config.cfg");
    }

    // Runs the arguments (the file added last); keeps the exit code, out and err.
    int Run(std::vector<std::string> args) {
        // The configuration file is always the last argument, so each test passes only the
        // options.
        args.push_back(path_);
        Options options;
        // Every run here is expected to parse; argument errors are tested apart, with ParseOptions
        // alone.
        EXPECT_EQ(ParseOptions(args, options), "");
        char* outText = nullptr;
        char* errText = nullptr;
        size_t outSize = 0, errSize = 0;
        // open_memstream gives FILE streams whose text lands in buffers the function allocates, so
        // the output can be compared as strings.
        FILE* out = open_memstream(&outText, &outSize);
        FILE* err = open_memstream(&errText, &errSize);
        const int code = RunOptions(options, out, err);
        // The buffer pointers and sizes are only settled once the streams are closed, so fclose
        // comes before the copies.
        fclose(out);
        fclose(err);
        out_ = outText;
        err_ = errText;
        // The buffers belong to the caller and are freed once copied into out_ and err_.
        free(outText);
        free(errText);
        return code;
    }
    void Write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
    // Counts every entry in the folder, to catch a leftover temporary or backup file.
    size_t FilesInFolder() const { return size_t(std::distance(fs::directory_iterator(folder_.Path()), {})); }

    TempDir folder_{"config"};
    std::string path_, out_, err_;
};

TEST_F(ConfigCommandLine, EditsWriteTheFileAndKeepThePreviousOne) {
    Write(ShippedConfigText());
    // Display names such as "Up Arrow" and "w" are accepted and written back as the tokens
    // CURSOR_UP and NUM_W.
    ASSERT_EQ(Run({"--set", "ScreenX", "800", "--set", "ScreenY", "600", "--bind", "Quit", "KEY_Q", "--bind",
                   "CamMoveForward", "Up Arrow", "--bind", "CamMoveForward", "w", "--unbind", "Pause"}),
              0)
        << err_;
    EXPECT_EQ(out_, "Wrote " + path_ + " (the previous file is kept as " + path_ + ".bak)\n");
    EXPECT_EQ(ReadFile(path_ + ".bak"), ShippedConfigText());
    const std::string text = ReadFile(path_);
    for (const char* line :
         {"\nScreenX 800\n", "\nScreenY 600\n", "\nQuit KEY_Q\n", "\nCamMoveForward CURSOR_UP\nCamMoveForward NUM_W\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // Neither Quit's old key nor the unbound Pause is left anywhere in the file.
    EXPECT_EQ(text.find("ESCAPE"), std::string::npos);
    EXPECT_EQ(text.find("Pause"), std::string::npos);
    EXPECT_EQ(FilesInFolder(), 2u);  // no temporary file left behind
    // The written file must pass the tool's own check.
    EXPECT_EQ(Run({"--check"}), 0) << out_;
}

TEST_F(ConfigCommandLine, AMissingFileStartsFromTheShippedDefaults) {
    ASSERT_EQ(Run({"--set", "Fullscreen", "1"}), 0) << err_;
    // With nothing to back up, the message leaves out the .bak note.
    EXPECT_EQ(out_, "Wrote " + path_ + "\n");
    std::string expected = ShippedConfigText();
    // 12 is the length of "Fullscreen 0", so that setting is the only difference from the shipped
    // text.
    expected.replace(expected.find("Fullscreen 0"), 12, "Fullscreen 1");
    EXPECT_EQ(ReadFile(path_), expected);
    EXPECT_FALSE(fs::exists(path_ + ".bak"));
}

TEST_F(ConfigCommandLine, RefusedEditsLeaveTheFileAlone) {
    Write(ShippedConfigText());
    // Each is refused before writing: out of range, not a whole number, unknown setting, action or
    // key name, and a key given to an action that turns with a mouse axis.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--set", "ScreenX", "99999"}, "ScreenX 99999 is out of range (0 to 16384)"},
        {{"--set", "ScreenX", "8x"}, "--set ScreenX: \"8x\" is not a whole number"},
        {{"--set", "Volume", "3"}, "unknown setting \"Volume\""},
        {{"--bind", "Jump", "SPACE"}, "unknown action \"Jump\""},
        {{"--bind", "Quit", "KEY_O"}, "unknown key name \"KEY_O\""},
        {{"--bind", "CamPanLR", "KEY_A"}, "CamPanLR turns with a mouse axis (Mouse X, Mouse Y or Mouse Wheel), not A"},
    };
    for (const auto& [args, why] : cases) {
        EXPECT_EQ(Run(args), 1);
        EXPECT_EQ(err_, "quadscape-config: " + why + "; " + path_ + " is unchanged\n");
    }
    EXPECT_EQ(ReadFile(path_), ShippedConfigText());
    // Only the configuration file: a refused edit leaves neither a backup nor a temporary file.
    EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(ConfigCommandLine, ADamagedFileIsReplacedOnlyWithForce) {
    // The explicit length keeps the control bytes in the string.
    const std::string damaged = std::string("[VIDEO]\nScreenX \x01\x02\x03", 18);
    Write(damaged);
    EXPECT_EQ(Run({"--defaults"}), 1);
    EXPECT_EQ(err_, "quadscape-config: " + path_ +
                        " has problems this tool cannot keep (see quadscape-config --check " + path_ +
                        "); it is replaced only with --force\n");
    EXPECT_EQ(ReadFile(path_), damaged);
    // With --force the damaged text is kept as the backup.
    ASSERT_EQ(Run({"--defaults", "--force"}), 0) << err_;
    EXPECT_EQ(ReadFile(path_), ShippedConfigText());
    EXPECT_EQ(ReadFile(path_ + ".bak"), damaged);
}

TEST_F(ConfigCommandLine, CheckReportsWithFileAndLine) {
    Write("[VIDEO]\nScreenX 800\nScreenZ 1\n[MAPPING]\nQuit ESCAPE\n");
    EXPECT_EQ(Run({"--check"}), 1);
    // The unknown setting is reported with its line, and the file-wide problem about Console
    // without one.
    EXPECT_EQ(out_, path_ + ":3: unknown setting \"ScreenZ\"\n" + path_ +
                        ": no key for Console: the console, open at start, cannot be closed\n" + path_ +
                        ": 2 problems\n");
    Write(ShippedConfigText());
    EXPECT_EQ(Run({"--check"}), 0);
    EXPECT_EQ(out_, path_ + ": no problems\n");
    // A missing file is an error for --check, while an edit starts from the shipped defaults.
    fs::remove(path_);
    EXPECT_EQ(Run({"--check"}), 1);
    EXPECT_EQ(err_, "quadscape-config: cannot read " + path_ + ": no such file\n");
}

TEST_F(ConfigCommandLine, GarbageGivesOneClearMessage) {
    // 10 << 20 is 10485760 bytes, ten times the limit of 1048576.
    std::ofstream(path_, std::ios::binary) << std::string(10 << 20, 'x');
    EXPECT_EQ(Run({"--check"}), 1);
    EXPECT_EQ(err_, "quadscape-config: " + path_ + " is 10485760 bytes; a configuration file has at most 1048576\n");
    fs::remove(path_);
    // A folder in place of the file.
    fs::create_directory(path_);
    EXPECT_EQ(Run({"--set", "ScreenX", "800"}), 1);
    EXPECT_EQ(err_, "quadscape-config: " + path_ + " is not a regular file\n");
}

TEST_F(ConfigCommandLine, ShowListsSettingsActionsAndUnboundOnes) {
    Write("[VIDEO]\nScreenX 800\n[MAPPING]\nQuit ESCAPE\nCamMoveForward NUM_W\nCamMoveForward CURSOR_UP\n");
    ASSERT_EQ(Run({"--show"}), 0);
    // An unset setting shows its default as "(unset: 0)", bindings show the display name with the
    // token in brackets in file order, and every action without a key is listed at the end.
    for (const char* line :
         {"  [VIDEO]    ScreenX           800         Window width in pixels",
          "  [VIDEO]    ScreenY           (unset: 0)  ",
          "  CamMoveForward   W [NUM_W], Up Arrow [CURSOR_UP]          Flies forward\n", "  Console          (no key)",
          "Unbound actions: Console, FreeCursor, Pause, CamMoveBackward, CamMoveLeft, CamMoveRight, CamMoveUp, "
          "CamMoveDown, CamPanLR, CamPanUD, CamRoll, Readout, Measure, MeasureUndo, WriteProfile, CamOrbit, CamHome, "
          "CamKeepView\n"})
        EXPECT_NE(out_.find(line), std::string::npos) << line << "\n" << out_;
}

TEST(ConfigOptions, WrongArgumentsAreRefused) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--set", "ScreenX"}, "--set needs two values"},
        {{"--unbind"}, "--unbind needs an action"},
        {{"--frobnicate"}, "unknown option --frobnicate"},
        {{"a.cfg", "b.cfg"}, "more than one file: a.cfg and b.cfg"},
        {{"--check", "--set", "ScreenX", "1"}, "--check only reads; give it alone"},
    };
    for (const auto& [args, why] : cases) {
        Options options;
        // These fail in ParseOptions alone, before any file is read.
        EXPECT_EQ(ParseOptions(args, options), why);
    }
    Options none;
    EXPECT_EQ(ParseOptions({}, none), "");
    // No arguments at all parse without error, and WantsWindow is expected to be true for them.
    EXPECT_TRUE(WantsWindow(none));
}

}  // namespace
