// --vector FILE[:LAYER][@COLOUR[,WIDTH[,FILL]]] and --label on the viewer's
// command line.
#include <gtest/gtest.h>

#include <vector>

#include "app/command_line.h"
#include "app/vector_argument.h"

namespace {

// Puts the program name in front as argv[0], as a real command line has it, so the options start
// at index 1.
bool Parse(std::vector<const char*> arguments, ViewerOptions& options, std::string& error) {
    arguments.insert(arguments.begin(), "quadscape");
    return ParseViewerArguments(int(arguments.size()), arguments.data(), options, error);
}

TEST(VectorArgument, ReadsTheSourceItsLayerAndItsStyle) {
    struct Case {
        const char* text;
        const char* path;
        const char* layer;
        uint32_t colour;
        double width, fill;
    };
    // A source with no style keeps these defaults and a colour of 0.
    const double w = kDefaultVectorWidth, f = kDefaultVectorFill;
    // Colours are packed with alpha in the top byte and red in the lowest, so #ff8800 becomes
    // 0xff0088ff; the '#' is optional and the hex digits may be upper case. A ':' splits off a
    // layer only after the last '/', so the ':' in data/v1.2:x and a URL's port stay in the path,
    // as does an '@' before the last '/'.
    const Case cases[] = {
        {"roads.gpkg", "roads.gpkg", "", 0, w, f},
        {"roads.gpkg:main roads", "roads.gpkg", "main roads", 0, w, f},
        {"roads.gpkg@#ff8800", "roads.gpkg", "", 0xff0088ffu, w, f},
        {"roads.gpkg:roads@#FF8800,3", "roads.gpkg", "roads", 0xff0088ffu, 3, f},
        {"parks.shp@00ff00,1.5,0", "parks.shp", "", 0xff00ff00u, 1.5, 0},
        {"parks.shp@,4", "parks.shp", "", 0, 4, f},
        {"parks.shp@,4,1", "parks.shp", "", 0, 4, 1},
        {"data/v1.2:x/parks.shp", "data/v1.2:x/parks.shp", "", 0, w, f},  // no layer before the last '/'
        {"https://example.org/trails.geojson", "https://example.org/trails.geojson", "", 0, w, f},
        {"https://example.org:8080/t.fgb:trails@#000000", "https://example.org:8080/t.fgb", "trails", 0xff000000u, w,
         f},
        {"https://user@example.org/t.fgb", "https://user@example.org/t.fgb", "", 0, w, f},
    };
    for (const Case& c : cases) {
        VectorOptions v;
        // ASSERT, so a refused text does not go on to compare the fields of an unfilled
        // VectorOptions.
        ASSERT_TRUE(ParseVectorArgument(c.text, v)) << c.text;
        EXPECT_EQ(v.path, c.path) << c.text;
        EXPECT_EQ(v.layer, c.layer) << c.text;
        EXPECT_EQ(v.colour, c.colour) << c.text;
        EXPECT_EQ(v.width, c.width) << c.text;
        EXPECT_EQ(v.fill, c.fill) << c.text;
    }
}

TEST(VectorArgument, RefusesAMissingOrBadPartInOneLine) {
    // Refused in turn: an empty path or layer, a colour that is not six hex digits, widths 0 and
    // 65, fills 1.5 and -0.1, a fourth value, and a width that is not a number.
    const char* const bad[] = {"",
                               "roads.gpkg:",
                               ":roads",
                               "@#ff8800",
                               "r.gpkg@red",
                               "r.gpkg@#ff88",
                               "r.gpkg@#ff8800,0",
                               "r.gpkg@#ff8800,65",
                               "r.gpkg@,2,1.5",
                               "r.gpkg@,2,-0.1",
                               "r.gpkg@,2,0.5,1",
                               "r.gpkg@,x"};
    for (const char* text : bad) {
        ViewerOptions options;
        std::string error;
        // Each goes through the full viewer command line, and every kind of bad part gives the
        // same one refusal message.
        EXPECT_FALSE(Parse({"land.tif", "--vector", text}, options, error)) << text;
        EXPECT_EQ(error, kVectorArgumentRefusal) << text;
    }
    ViewerOptions options;
    std::string error;
    // --vector with no value after it.
    EXPECT_FALSE(Parse({"land.tif", "--vector"}, options, error));
    EXPECT_EQ(error, kVectorArgumentRefusal);
    ViewerOptions labelled;
    // error is reused; an empty label has its own message.
    EXPECT_FALSE(Parse({"land.tif", "--label", ""}, labelled, error));
    EXPECT_EQ(error, "--label needs the name of an attribute");
}

TEST(VectorArgument, RepeatedSourcesKeepTheirOrderAndTheLabelField) {
    ViewerOptions options;
    std::string error;
    // --label between two --vector options sets the land's label field, not a source's.
    ASSERT_TRUE(Parse({"land.tif", "--vector", "a.gpkg", "--label", "title", "--vector", "b.geojson@#102030,1"},
                      options, error))
        << error;
    ASSERT_EQ(options.land.vectors.size(), 2u);
    EXPECT_EQ(options.land.vectors[0].path, "a.gpkg");
    EXPECT_EQ(options.land.vectors[1].path, "b.geojson");
    // #102030 packs to 0xff302010 by the same byte order.
    EXPECT_EQ(options.land.vectors[1].colour, 0xff302010u);
    EXPECT_EQ(options.land.labelField, "title");
    ViewerOptions plain;
    // Without either option the sources and the label stay empty.
    ASSERT_TRUE(Parse({"land.tif"}, plain, error));
    EXPECT_TRUE(plain.land.vectors.empty());
    EXPECT_TRUE(plain.land.labelField.empty());
}

}  // namespace
