// quadscape-import's command line as a user meets it: the help, an explicit
// map size, and a refusal that leaves nothing behind, not even its folder.
#include <filesystem>

#include "tools/import/import_options.h"
#include "tests/import/import_test_support.h"

namespace {

using namespace import_test;

TEST(ImportHelp, PrintsTheUsageOnStandardOutputAndDoesNothingElse) {
    Scratch out("help");
    for (const char* help : {"--help", "-h", "--frobnicate --help", "land.tif -h --size 3"}) {
        const Outcome run = Import(std::string(help) + " --out '" + out.Path("made") + "'", out);
        EXPECT_EQ(run.status, 0) << help;
        EXPECT_EQ(run.out.rfind("Usage: quadscape-import INPUT", 0), 0u) << help << ": " << run.out;
        EXPECT_NE(run.out.find("--exaggeration F"), std::string::npos) << help;
        EXPECT_EQ(run.err, "") << help;
        EXPECT_FALSE(std::filesystem::exists(out.Path("made"))) << help;
    }
}

TEST(ImportSize, IsItsOwnMaximumUnlessAMaximumIsGivenWithIt) {
    const std::pair<std::vector<const char*>, int> taken[] = {
        {{"a.tif", "--size", "8192"}, 8192},
        {{"a.tif", "--size", "16384"}, 16384},
        {{"a.tif", "--max-size", "8192", "--size", "8192"}, 8192},
    };
    for (const auto& [arguments, size] : taken) {
        std::vector<const char*> argv = {"quadscape-import"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        ImportOptions options;
        std::string error;
        EXPECT_TRUE(ParseImportArguments(static_cast<int>(argv.size()), argv.data(), options, error)) << error;
        EXPECT_EQ(options.size, size);
    }
}

// Every refusal, whether of the options, the colour file or the input, is
// one line on standard error, and the output folder that was asked for is
// not made.
TEST(ImportRefusal, LeavesNoFileAndNoFolderBehind) {
    Scratch out("refused"), inputs("refused_inputs");
    WriteText(inputs.Path("garbage.ramp"), "these are not colours\n");
    const std::string tif = "'" + Land("jacksboro.tif") + "' ";
    const std::pair<std::string, std::string> cases[] = {
        {tif + "--colors '" + inputs.Path("garbage.ramp") + "'", "garbage.ramp holds no colour"},
        {"'" + inputs.Path("missing.tif") + "'", "missing.tif: no such file"},
        {tif + "--size 1000", "--size takes a power of two"},
    };
    for (const auto& [arguments, reason] : cases) {
        const Outcome run = Import(arguments + " --out '" + out.Path("new/deeper") + "'", out);
        EXPECT_NE(run.status, 0) << arguments;
        EXPECT_EQ(run.err.rfind("quadscape-import: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(out.Entries(), 0u) << arguments;
    }
    const Outcome made = Import("'" + Land("land256.png") + "' --out '" + out.Path("new/deeper") + "'", out);
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_TRUE(std::filesystem::exists(out.Path("new/deeper/land256.raw"))) << "a successful import makes it";
}

// An output that is a folder is not replaced, not even with --force: one
// line says so before anything is written.
TEST(ImportRefusal, AnOutputThatIsAFolderIsNotReplacedEvenWithForce) {
    Scratch out("output_folder");
    const std::string folder = out.Path("land256.raw");
    std::filesystem::create_directory(folder);
    const Outcome run = Import("'" + Land("land256.png") + "' --out '" + out.Path() + "' --force", out);
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.err, "quadscape-import: the output " + folder + " is a folder: no file can replace it\n");
    EXPECT_EQ(out.Entries(), 1u) << "nothing written";
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
