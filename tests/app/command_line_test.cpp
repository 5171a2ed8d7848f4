/*
 * Tests ParseViewerArguments, which fills ViewerOptions from the command line or returns false
 * with a one-line error, and the checks CheckRecordOptions and CheckImageOptions, which run on
 * parsed options and refuse those that do not go together. A value that cannot be read is refused
 * by the parser, while a combination of valid options is refused only by the checks, so the
 * combination tests assert that parsing succeeds first. The tests also pin the defaults the parser
 * leaves in place when an option is absent.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Prepends a program name so the listed words reach the parser as the arguments after the first;
// the vector is taken by value, so the insertion stays local.
bool Parse(std::vector<const char*> arguments, ViewerOptions& options, std::string& error) {
    arguments.insert(arguments.begin(), "quadscape");
    return ParseViewerArguments(int(arguments.size()), arguments.data(), options, error);
}

TEST(CommandLine, ReadsARecordingAndItsDefaults) {
    ViewerOptions options;
    std::string error;
    ASSERT_TRUE(Parse({"land.tif", "--record", "out", "--path", "flight.txt"}, options, error)) << error;
    EXPECT_EQ(options.land.path, "land.tif");
    EXPECT_EQ(options.record.folder, "out");
    EXPECT_EQ(options.record.flightPath, "flight.txt");
    // Without --fps or --size a recording runs at 30 frames per second and 1024x768.
    EXPECT_EQ(options.record.fps, 30);
    EXPECT_EQ(options.record.width, 1024);
    EXPECT_EQ(options.record.height, 768);
    EXPECT_TRUE(CheckRecordOptions(options, error)) << error;

    ViewerOptions sized;
    // Options can come in any order: the land file given last is still taken as the land.
    ASSERT_TRUE(Parse({"--fps", "10", "--size", "160x120", "--record", "o", "--path", "f", "l.tif"}, sized, error));
    EXPECT_EQ(sized.record.fps, 10);
    EXPECT_EQ(sized.record.width, 160);
    EXPECT_EQ(sized.record.height, 120);
    EXPECT_TRUE(CheckRecordOptions(sized, error)) << error;

    ViewerOptions plain;
    ASSERT_TRUE(Parse({"land.tif"}, plain, error));
    // An empty record folder means no recording, and CheckRecordOptions accepts that.
    EXPECT_TRUE(plain.record.folder.empty());
    EXPECT_TRUE(CheckRecordOptions(plain, error)) << "the viewer without a recording";
}

struct BadValue {
    std::vector<const char*> arguments;
    const char* error;
};

TEST(CommandLine, RefusesABadRecordingValue) {
    // An option missing its value and an empty folder are refused alike. --fps takes only a whole
    // number from 1 to 240, and --size needs exactly two whole numbers joined by one 'x', each
    // from 2 to 16384.
    const BadValue cases[] = {
        {{"l.tif", "--record"}, "--record needs a folder for the frames"},
        {{"l.tif", "--record", ""}, "--record needs a folder for the frames"},
        {{"l.tif", "--path"}, "--path needs a flight file"},
        {{"--fps", "0"}, "--fps needs a whole number from 1 to 240"},
        {{"--fps", "241"}, "--fps needs a whole number from 1 to 240"},
        {{"--fps", "2.5"}, "--fps needs a whole number from 1 to 240"},
        {{"--fps"}, "--fps needs a whole number from 1 to 240"},
        {{"--size", "160"}, "--size needs WIDTHxHEIGHT, each from 2 to 16384"},
        {{"--size", "160x"}, "--size needs WIDTHxHEIGHT, each from 2 to 16384"},
        {{"--size", "x120"}, "--size needs WIDTHxHEIGHT, each from 2 to 16384"},
        {{"--size", "1x120"}, "--size needs WIDTHxHEIGHT, each from 2 to 16384"},
        {{"--size", "160x16385"}, "--size needs WIDTHxHEIGHT, each from 2 to 16384"},
        {{"--size", "160x120x2"}, "--size needs WIDTHxHEIGHT, each from 2 to 16384"},
    };
    for (const BadValue& c : cases) {
        ViewerOptions options;
        std::string error;
        EXPECT_FALSE(Parse(c.arguments, options, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

TEST(CommandLine, ReadsTheSunAndRefusesOneBelowTheHorizon) {
    struct Case {
        const char* text;
        bool ok;
        double azimuth, elevation;
    } cases[] = {
        {"315,45", true, 315, 45}, {"-90,10", true, 270, 10}, {"720,90", true, 0, 90}, {"0,0", false, 0, 0},
        {"0,91", false, 0, 0},     {"45", false, 0, 0},       {"45,", false, 0, 0},    {"a,30", false, 0, 0},
        {"inf,30", false, 0, 0},   {"10,20,30", false, 0, 0},
    };
    for (const Case& c : cases) {
        ViewerOptions options;
        std::string error;
        ASSERT_EQ(Parse({"land.tif", "--sun", c.text}, options, error), c.ok) << c.text;
        if (!c.ok) {
            // rfind with a start of 0 checks only that the error begins with this text, whatever
            // detail follows it.
            EXPECT_EQ(error.rfind("--sun needs AZIMUTH,ELEVATION", 0), 0u) << error;
            continue;
        }
        EXPECT_DOUBLE_EQ(options.land.sunAzimuth, c.azimuth) << c.text;
        EXPECT_DOUBLE_EQ(options.land.sunElevation, c.elevation) << c.text;
    }
    ViewerOptions plain;
    std::string error;
    ASSERT_TRUE(Parse({"land.tif"}, plain, error));
    // Without --sun the light comes from azimuth 315 at elevation 45.
    EXPECT_EQ(plain.land.sunAzimuth, 315);
    EXPECT_EQ(plain.land.sunElevation, 45);
}

TEST(CommandLine, RefusesRecordingOptionsThatDoNotGoTogether) {
    // These all parse; CheckRecordOptions refuses them: a recording needs both a land file and a
    // flight, the settings of a recording need --record, and --view clashes with the flight.
    const BadValue cases[] = {
        {{"--record", "out", "--path", "f.txt"}, "--record needs a land FILE and --path FLIGHT"},
        {{"l.tif", "--record", "out"}, "--record needs a land FILE and --path FLIGHT"},
        {{"l.tif", "--path", "f.txt"}, "--path, --fps and --size go with --record DIR"},
        {{"l.tif", "--fps", "30"}, "--path, --fps and --size go with --record DIR"},
        {{"l.tif", "--size", "1024x768"}, "--path, --fps and --size go with --record DIR"},
        {{"l.tif", "--record", "out", "--path", "f.txt", "--view", "v.path"},
         "--view does not go with --record: the flight places the camera"},
    };
    for (const BadValue& c : cases) {
        ViewerOptions options;
        std::string error;
        ASSERT_TRUE(Parse(c.arguments, options, error)) << error;
        EXPECT_FALSE(CheckRecordOptions(options, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

// --bands names bands of the image: without one it is refused, not ignored.
TEST(CommandLine, RefusesBandsWithoutAnImage) {
    struct Case {
        std::vector<const char*> arguments;
        bool ok;
    } const cases[] = {
        {{"l.tif", "--bands", "3,2,1"}, false},
        {{"--bands", "3,2,1"}, false},
        {{"l.tif", "--image", "i.tif", "--bands", "3,2,1"}, true},
        {{"l.tif", "--bands", "3,2,1", "--image", "i.tif"}, true},
        {{"l.tif", "--image", "i.tif"}, true},
        {{"l.tif"}, true},
    };
    for (const Case& c : cases) {
        ViewerOptions options;
        std::string error;
        ASSERT_TRUE(Parse(c.arguments, options, error)) << error;
        EXPECT_EQ(CheckImageOptions(options, error), c.ok) << c.arguments.size();
        if (!c.ok) {
            EXPECT_EQ(error, "--bands goes with --image IMAGE: it names the image's red, green and blue bands");
        }
    }
}

}  // namespace

namespace {

// Land from a URL, as given, with the disk for what is read from it.
TEST(CommandLine, ReadsAUrlAndTheDiskCache) {
    ViewerOptions options;
    std::string error;
    // A URL is kept as the land path unchanged, and the disk cache defaults to 1024 megabytes,
    // 1024 << 20 bytes.
    ASSERT_TRUE(Parse({"https://example.org/dem/land.tif"}, options, error)) << error;
    EXPECT_EQ(options.land.path, "https://example.org/dem/land.tif");
    EXPECT_EQ(options.land.diskCacheBytes, size_t(1024) << 20);
    struct Case {
        const char* value;
        bool ok;
        size_t bytes;
    };
    // The value is in megabytes, scaled by 2^20 and allowed a fraction: 0.5 gives 2^19 bytes, 0
    // turns the cache off, and anything negative, above 1048576 or not a number is refused.
    const Case cases[] = {{"0", true, 0},
                          {"256", true, size_t(256) << 20},
                          {"0.5", true, size_t(1) << 19},
                          {"-1", false, 0},
                          {"lots", false, 0},
                          {"2000000", false, 0},
                          {"", false, 0}};
    for (const Case& c : cases) {
        ViewerOptions sized;
        ASSERT_EQ(Parse({"land.tif", "--disk-cache", c.value}, sized, error), c.ok) << c.value;
        if (c.ok) {
            EXPECT_EQ(sized.land.diskCacheBytes, c.bytes) << c.value;
        } else {
            EXPECT_EQ(error, "--disk-cache needs a number of megabytes from 0 to 1048576") << c.value;
        }
    }
    // The option without a value fails as well.
    EXPECT_FALSE(Parse({"land.tif", "--disk-cache"}, options, error));
}

TEST(CommandLine, FlatKeepsGeoreferencedLandOffTheGlobe) {
    ViewerOptions options, flat;
    std::string error;
    ASSERT_TRUE(Parse({"land.tif"}, options, error)) << error;
    EXPECT_FALSE(options.land.flat);
    ASSERT_TRUE(Parse({"land.tif", "--flat"}, flat, error)) << error;
    EXPECT_TRUE(flat.land.flat);
    EXPECT_EQ(flat.land.path, "land.tif");
}

TEST(ViewerCommandLine, TrianglesSetTheLandsBudgetPerPixel) {
    ViewerOptions options;
    std::string error;
    ASSERT_TRUE(Parse({"land.tif"}, options, error)) << error;
    // Without --triangles the land keeps kDefaultTrianglesPerPixel.
    EXPECT_EQ(options.land.trianglesPerPixel, kDefaultTrianglesPerPixel);
    struct Case {
        const char* value;
        bool ok;
        double perPixel;
    } const cases[] = {{"0.25", true, 0.25}, {"2", true, 2},    {"0", false, 0},   {"-1", false, 0},
                       {"101", false, 0},    {"nan", false, 0}, {"few", false, 0}, {"", false, 0}};
    for (const Case& c : cases) {
        ViewerOptions set;
        ASSERT_EQ(Parse({"land.tif", "--triangles", c.value}, set, error), c.ok) << c.value;
        if (c.ok)
            EXPECT_EQ(set.land.trianglesPerPixel, c.perPixel) << c.value;
        else
            EXPECT_EQ(error, "--triangles needs a number of triangles per pixel above 0 and at most 100") << c.value;
    }
}

}  // namespace

namespace {

TEST(CommandLine, TakesAViewToStartAtAndAFileForViews) {
    ViewerOptions options;
    std::string error;
    // The view is kept as the raw text; reading its numbers is left to later code.
    ASSERT_TRUE(Parse({"l.tif", "--view", "0 1 2 3 4 5 6", "--views", "trip.path"}, options, error)) << error;
    EXPECT_EQ(options.view, "0 1 2 3 4 5 6");
    EXPECT_EQ(options.viewsFile, "trip.path");
    EXPECT_TRUE(CheckRecordOptions(options, error)) << error;
    ViewerOptions plain;
    ASSERT_TRUE(Parse({"l.tif"}, plain, error));
    EXPECT_EQ(plain.view, "");
    // Without --views the views file defaults to views.path, and without --view the start view is
    // empty.
    EXPECT_EQ(plain.viewsFile, "views.path");
    const BadValue cases[] = {
        {{"--view"}, "--view needs a saved view: a line of 'time x y z heading pitch roll' or a file of them"},
        {{"--view", ""}, "--view needs a saved view: a line of 'time x y z heading pitch roll' or a file of them"},
        {{"--views"}, "--views needs a file for the views"},
    };
    for (const BadValue& c : cases) {
        ViewerOptions refused;
        EXPECT_FALSE(Parse(c.arguments, refused, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
