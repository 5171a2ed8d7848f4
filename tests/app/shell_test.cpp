/*
 * Runs RunViewer in-process in cases where it must stop before any window opens. Without a
 * configuration file in the working directory, it returns zero after one line on standard output.
 * With a bad recording request, it refuses on standard error. Output is taken with googletest's
 * stdout and stderr capture. The first test also moves into a fresh temporary folder and back.
 */
#include "app/shell.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/config.h"
#include "app/input.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(Shell, MissingConfigurationEndsTheViewerWithZero) {
    // A fresh, empty folder becomes the working directory, so no configuration file can be found
    // there.
    char folder[] = "/tmp/quadscape-noconfig-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    char oldDirectory[4096];
    ASSERT_NE(getcwd(oldDirectory, sizeof oldDirectory), nullptr);
    ASSERT_EQ(chdir(folder), 0);
    // Key 65 is held before the run so the final check can show RunViewer resetting input even
    // when it gives up at once.
    RecordKey(65, true);

    testing::internal::CaptureStdout();
    const int code = RunViewer();
    const std::string output = testing::internal::GetCapturedStdout();
    // Restored right after the run, so the remaining tests start from the original working
    // directory.
    ASSERT_EQ(chdir(oldDirectory), 0);

    EXPECT_EQ(code, 0);
    EXPECT_EQ(output, "Could not read configuration file, run config.exe!\n");
    EXPECT_EQ(GetInput().KeyStates[65], 0);  // the key states were cleared first
    // The failed read leaves no configuration entries behind.
    EXPECT_TRUE(ConfigTable::Entries().empty());
}

// One refused recording request: the flight file's text, the arguments after the program name, and
// the exact line expected on standard error.
struct BadRecording {
    const char* name;
    std::string flight;  // written to flight.txt unless empty
    std::vector<std::string> arguments;
    std::string line;  // the one line on standard error
};

// Refused before start-up (no configuration is read, nothing is printed on
// standard output) with one line, exit code 2, and no folder made.
TEST(Shell, ABadRecordingIsRefusedInOneLineBeforeAWindowOpens) {
    TempDir folder("bad-recording");
    const std::string out = folder.Path("frames"), flight = folder.Path("flight.txt");
    // In the last case --record names the flight file itself, so making the output folder fails
    // with the system's Not a directory message.
    const BadRecording cases[] = {
        {"no land",
         "0 0 0 0 0 0 0\n",
         {"--record", out, "--path", flight},
         "quadscape: --record needs a land FILE and --path FLIGHT\n"},
        {"no path", "", {"land.tif", "--record", out}, "quadscape: --record needs a land FILE and --path FLIGHT\n"},
        {"a bad line",
         "0 0 0 0 0 0 0\n1 0 0 x 0 0 0\n",
         {"land.tif", "--record", out, "--path", flight},
         "quadscape: " + flight + ":2: 'x' is not a number\n"},
        {"times not increasing",
         "1 0 0 0 0 0 0\n1 0 0 0 0 0 0\n",
         {"land.tif", "--record", out, "--path", flight},
         "quadscape: " + flight + ":2: time 1 is not after the previous keyframe's 1\n"},
        {"no flight file",
         "",
         {"land.tif", "--record", out, "--path", folder.Path("none.txt")},
         "quadscape: " + folder.Path("none.txt") + ": could not be read\n"},
        {"a file in the folder's place",
         "0 0 0 0 0 0 0\n",
         {"land.tif", "--record", flight, "--path", flight},
         "quadscape: cannot make the folder " + flight + ": Not a directory\n"},
    };
    for (const BadRecording& c : cases) {
        // Removed each round so an earlier case's flight cannot stand in for a case that writes
        // none.
        std::filesystem::remove(flight);
        if (!c.flight.empty()) folder.Write("flight.txt", c.flight);
        ViewerOptions options;
        std::vector<const char*> argv{"quadscape"};
        // argv points into c.arguments, whose strings outlive the calls below.
        for (const std::string& argument : c.arguments) argv.push_back(argument.c_str());
        std::string error;
        // Parsing must accept every case: the refusal has to come from RunViewer itself.
        ASSERT_TRUE(ParseViewerArguments(int(argv.size()), argv.data(), options, error)) << error;

        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int code = RunViewer(options);
        const std::string errors = testing::internal::GetCapturedStderr();
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(code, 2) << c.name;
        EXPECT_EQ(errors, c.line) << c.name;
        EXPECT_EQ(output, "") << c.name;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.name;
    }
}

}  // namespace
