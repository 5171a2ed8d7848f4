/*
 * Turns the viewer's arguments into ViewerOptions through a table of rules. Each rule names an
 * option, says whether it takes the next argument, parses and stores that value, and carries the
 * line that refuses it. ParseViewerArguments walks argv once and stops at the first bad argument
 * with that line in error. Any argument that does not start with a dash is the single land file.
 * CheckRecordOptions and CheckImageOptions look at the finished options, so they must run after
 * parsing. They refuse combinations the individual rules cannot see.
 */
#include "app/command_line.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/vector_argument.h"
#include "formats/config_file.h"

namespace {

// The upper bound for --fps, used both by the rule and by its refusal text.
constexpr int kMostFps = 240;

bool ParsePositive(const char* text, double most, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    // strtod must consume the whole text, so "3x" is refused, and inf and NaN fail isfinite.
    // Leading whitespace is skipped by strtod. For example, "2.5" with most 1000 is accepted; "0"
    // is not.
    return end != text && *end == '\0' && std::isfinite(value) && value > 0 && value <= most;
}

bool ParseWholeNumber(const char* text, int least, int most, int& value) {
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    // Empty text fails end == text. A number too large for long comes back as LONG_MAX, which is
    // above most and refused.
    if (end == text || *end != '\0' || parsed < least || parsed > most) return false;
    value = int(parsed);
    return true;
}

// A size in megabytes from 0 to 1 TiB, as bytes.
bool ParseMegabytes(const char* text, size_t& bytes) {
    char* end = nullptr;
    const double megabytes = std::strtod(text, &end);
    // The negated test also refuses NaN. 1 << 20 megabytes is 1 TiB. For example, "1.5" gives
    // 1572864 bytes.
    if (end == text || *end != '\0' || !(megabytes >= 0 && megabytes <= 1 << 20)) return false;
    bytes = size_t(megabytes * 1048576.0);
    return true;
}

// WIDTHxHEIGHT, each side from 2 (a video's colour planes are halved) to the
// largest window side.
bool ParseSize(const char* text, int& width, int& height) {
    // Splits at the first 'x': "1024x768" gives "1024" and "768". A second 'x' ends up in the
    // height text and fails there.
    const char* x = std::strchr(text, 'x');
    if (x == nullptr) return false;
    // Copied so the width text has its own terminator for ParseWholeNumber.
    const std::string first(text, x);
    return ParseWholeNumber(first.c_str(), 2, kLargestWindowSide, width) &&
           ParseWholeNumber(x + 1, 2, kLargestWindowSide, height);
}

// Text that is not empty.
bool TakeText(const char* text, std::string& value) {
    // The value is stored even when empty, but the rule is then refused.
    value = text;
    return !value.empty();
}

// Three band numbers "R,G,B", each from 1.
bool ParseBands(const char* text, std::vector<int>& bands) {
    // Cleared first, so a later --bands replaces an earlier one instead of adding to it.
    bands.clear();
    const char* p = text;
    for (int k = 0; k < 3; ++k) {
        char* end = nullptr;
        const long band = std::strtol(p, &end, 10);
        // Each band must be from 1 to 65535.
        if (end == p || band < 1 || band > 65535) return false;
        bands.push_back(int(band));
        if (k < 2 && *end != ',') return false;
        // Steps past the comma after the first two numbers. After the third, p stays at its end,
        // which must be the terminator. For example, "3,2,1" passes; "3,2" fails when the third
        // strtol finds nothing.
        p = end + (k < 2 ? 1 : 0);
    }
    return *p == '\0';
}

// "AZIMUTH,ELEVATION" in degrees: azimuth clockwise from north, elevation
// above the horizon, above 0 and at most 90.
bool ParseSun(const char* text, double& azimuth, double& elevation) {
    char* end = nullptr;
    const double a = std::strtod(text, &end);
    // The azimuth may be any finite number and must be followed by a comma.
    if (end == text || *end != ',' || !std::isfinite(a)) return false;
    const char* second = end + 1;
    const double e = std::strtod(second, &end);
    if (end == second || *end != '\0' || !(e > 0 && e <= 90)) return false;
    // Wraps the azimuth into [0, 360), including negative values. For example, -45 becomes
    // fmod(-45, 360) + 360 = 315.
    azimuth = std::fmod(std::fmod(a, 360.0) + 360.0, 360.0);
    elevation = e;
    return true;
}

}  // namespace

// Returns one constant string, kept in step with the rule table below by hand.
const char* ViewerUsage() {
    return "Usage: quadscape [FILE] [--exaggeration N] [--cache MB] [--image IMAGE [--bands R,G,B] [--light]]\n"
           "                [--sun AZIMUTH,ELEVATION] [--disk-cache MB] [--triangles N]\n"
           "                [--vector FILE[:LAYER][@COLOUR[,WIDTH[,FILL]]]]... [--label FIELD]\n"
           "                [--view VIEW] [--views FILE] [--flat]\n"
           "       quadscape FILE --record DIR --path FLIGHT [--fps N] [--size WxH]\n"
           "       quadscape FILE --follow TRACK [--follow-height M] [--follow-speed KMH] [--record DIR ...]\n"
           "\n"
           "Without FILE the viewer starts as autoexec.csf leaves it.\n"
           "FILE is any elevation raster GDAL opens (GeoTIFF or Cloud-Optimized GeoTIFF,\n"
           "a VRT mosaic, SRTM HGT, an ASCII grid, a 16-bit PNG), of any size. After the\n"
           "start-up and autoexec.csf it is streamed from disk in true proportions\n"
           "(metres across and up) and the camera is placed above it. A large raster\n"
           "without overviews gets them once (FILE.ovr, or a cache folder).\n"
           "FILE and IMAGE may be URLs (http:// or https://) of rasters on a web server,\n"
           "read a block at a time with range requests; a large one must have overviews\n"
           "(a Cloud-Optimized GeoTIFF, as quadscape-import --cog writes). When the\n"
           "server fails, the land keeps the detail it has and sharpens again later.\n"
           "\n"
           "  --exaggeration N  vertical exaggeration over true proportions (default 1)\n"
           "  --cache MB        memory for loaded land (default 384)\n"
           "  --triangles N     triangles of land a frame draws per pixel of the window at\n"
           "                    most (default 0.5): on rough land the error on screen grows\n"
           "                    past tersetthreshold's to stay within it\n"
           "  --image IMAGE     imagery draped over the land: any raster GDAL opens with\n"
           "                    colour, in any coordinate system (16-bit bands stretched)\n"
           "  --bands R,G,B     the image's red, green and blue band numbers\n"
           "                    (default: by colour interpretation, else 1,2,3)\n"
           "  --light           light the imagery with the sun (photographs carry their\n"
           "                    own shading: off by default; the elevation tint is lit)\n"
           "  --sun A,E         the sun's azimuth (degrees clockwise from north) and\n"
           "                    elevation (degrees above the horizon), default 315,45\n"
           "  --vector V        vector layers drawn on the land, V = FILE[:LAYER][@STYLE]:\n"
           "                    any OGR source or URL, every layer or the one named;\n"
           "                    STYLE = COLOUR[,WIDTH[,FILL]]: #rrggbb (default: a palette\n"
           "                    in order), line width in pixels (default 2), polygon fill\n"
           "                    opacity 0 to 1 (default 0.35); repeat for more sources\n"
           "  --label FIELD     the points' labels' attribute (default: a field \"name\")\n"
           "  --disk-cache MB   disk for land read from a server, kept in the cache folder\n"
           "                    ($XDG_CACHE_HOME/quadscape or ~/.cache/quadscape) so a\n"
           "                    second flight fetches nothing (default 1024; 0: none)\n"
           "  --view VIEW       start at a kept view: a line of 'time x y z heading pitch\n"
           "                    roll' in quotes, or a file whose first keyframe it is\n"
           "  --views FILE      where the keep-view key (V) adds the view as a keyframe,\n"
           "                    5 s after the last (default views.path)\n"
           "  --flat            land with a coordinate system drawn flat, as land without\n"
           "                    one is (default: on the globe)\n"
           "  --help            this text\n"
           "\n"
           "Recording a flight instead of flying: the camera follows the keyframes of\n"
           "FLIGHT (lines of 'time x y z heading pitch roll': seconds, metres east, up and\n"
           "north of the land's centre, degrees clockwise from north, up, and of roll;\n"
           "'#' starts a comment), each frame is drawn at full detail and written as\n"
           "DIR/frame_00001.png and on, then DIR/flight.mp4 when ffmpeg is installed.\n"
           "  --record DIR      folder of the frames (made when missing)\n"
           "  --path FLIGHT     the camera's keyframes\n"
           "  --fps N           frames per second of the flight (default 30)\n"
           "  --size WxH        picture size in pixels (default 1024x768)\n"
           "\n"
           "--follow TRACK flies along the first line layer of TRACK (a GPX track, a KML\n"
           "or GeoJSON line; TRACK:LAYER picks one) at --follow-height metres above the\n"
           "ground (default 30) and --follow-speed km/h (default 60), looking ahead along\n"
           "the way; with --record DIR it is recorded in place of --path.\n"
           "\n"
           "In the console, tersetthreshold sets the land's error on screen in pixels\n"
           "(default 2); terloadmap and tercreatemap replace the land with a resident map.\n"
           "F12 saves the picture as screenshot-0001.png (the first free number).\n";
}

namespace {

// One option of the command line: what it takes, what it sets, and the line
// that refuses a missing or bad value.
struct OptionRule {
    const char* name;
    // When true, the next argv entry is consumed as the value, whatever it starts with.
    bool takesValue;
    // Returns false to refuse the value. The lambdas in the table capture nothing, so they convert
    // to this plain function pointer.
    bool (*apply)(const char* value, ViewerOptions& options);
    // Empty for switches whose apply always returns true.
    std::string refusal;
};

const std::vector<OptionRule>& OptionRules() {
    // Built once, on the first call, because the refusal strings are built with std::to_string.
    static const std::vector<OptionRule> rules = {
        {"--help", false, [](const char*, ViewerOptions& o) { return o.help = true; }, ""},
        {"-h", false, [](const char*, ViewerOptions& o) { return o.help = true; }, ""},
        {"--exaggeration", true,
         [](const char* v, ViewerOptions& o) {
             double exaggeration = 0;
             if (!ParsePositive(v, 1000, exaggeration)) return false;
             o.land.exaggeration = exaggeration;
             return true;
         },
         "--exaggeration needs a number above 0 and at most 1000"},
        {"--cache", true,
         [](const char* v, ViewerOptions& o) {
             double megabytes = 0;
             // ParsePositive allows anything above 0. The added floor of 16 matches the refusal's
             // stated range.
             if (!ParsePositive(v, 1 << 20, megabytes) || megabytes < 16) return false;
             o.land.cacheBytes = size_t(megabytes * 1048576.0);
             return true;
         },
         "--cache needs a number of megabytes from 16 to 1048576"},
        {"--triangles", true,
         [](const char* v, ViewerOptions& o) {
             double perPixel = 0;
             if (!ParsePositive(v, 100, perPixel)) return false;
             o.land.trianglesPerPixel = perPixel;
             return true;
         },
         "--triangles needs a number of triangles per pixel above 0 and at most 100"},
        {"--disk-cache", true, [](const char* v, ViewerOptions& o) { return ParseMegabytes(v, o.land.diskCacheBytes); },
         "--disk-cache needs a number of megabytes from 0 to 1048576"},
        {"--image", true, [](const char* v, ViewerOptions& o) { return TakeText(v, o.land.imagePath); },
         "--image needs an image file"},
        {"--bands", true, [](const char* v, ViewerOptions& o) { return ParseBands(v, o.land.imageBands); },
         "--bands needs three band numbers, e.g. 3,2,1"},
        {"--light", false, [](const char*, ViewerOptions& o) { return o.land.imageLight = true; }, ""},
        {"--flat", false, [](const char*, ViewerOptions& o) { return o.land.flat = true; }, ""},
        {"--sun", true,
         [](const char* v, ViewerOptions& o) { return ParseSun(v, o.land.sunAzimuth, o.land.sunElevation); },
         "--sun needs AZIMUTH,ELEVATION in degrees, the elevation above 0 and at most 90, e.g. 315,45"},
        {"--vector", true,
         [](const char* v, ViewerOptions& o) {
             VectorOptions vector;
             if (!ParseVectorArgument(v, vector)) return false;
             o.land.vectors.push_back(vector);
             return true;
         },
         kVectorArgumentRefusal},
        {"--label", true, [](const char* v, ViewerOptions& o) { return TakeText(v, o.land.labelField); },
         "--label needs the name of an attribute"},
        {"--follow", true, [](const char* v, ViewerOptions& o) { return TakeText(v, o.follow.track); },
         "--follow needs a track: a file of lines"},
        {"--follow-height", true,
         [](const char* v, ViewerOptions& o) { return ParsePositive(v, 1e5, o.follow.height); },
         "--follow-height needs metres above the ground, above 0 and at most 100000"},
        {"--follow-speed", true, [](const char* v, ViewerOptions& o) { return ParsePositive(v, 1e5, o.follow.speed); },
         "--follow-speed needs km/h above 0 and at most 100000"},
        {"--record", true, [](const char* v, ViewerOptions& o) { return TakeText(v, o.record.folder); },
         "--record needs a folder for the frames"},
        {"--path", true, [](const char* v, ViewerOptions& o) { return TakeText(v, o.record.flightPath); },
         "--path needs a flight file"},
        {"--fps", true,
         [](const char* v, ViewerOptions& o) {
             // The flag takes the parse result. It tells CheckRecordOptions that --fps or --size
             // was given.
             return o.record.fpsOrSizeGiven = ParseWholeNumber(v, 1, kMostFps, o.record.fps);
         },
         "--fps needs a whole number from 1 to " + std::to_string(kMostFps)},
        {"--view", true, [](const char* v, ViewerOptions& o) { return TakeText(v, o.view); },
         "--view needs a saved view: a line of 'time x y z heading pitch roll' or a file of them"},
        {"--views", true, [](const char* v, ViewerOptions& o) { return TakeText(v, o.viewsFile); },
         "--views needs a file for the views"},
        {"--size", true,
         [](const char* v, ViewerOptions& o) {
             return o.record.fpsOrSizeGiven = ParseSize(v, o.record.width, o.record.height);
         },
         "--size needs WIDTHxHEIGHT, each from 2 to " + std::to_string(kLargestWindowSide)},
    };
    return rules;
}

const OptionRule* RuleFor(const char* name) {
    // Exact, case-sensitive match. Option names here are unique, so the first match is the only
    // one.
    for (const OptionRule& rule : OptionRules())
        if (std::strcmp(rule.name, name) == 0) return &rule;
    return nullptr;
}

}  // namespace

bool ParseViewerArguments(int argc, const char* const* argv, ViewerOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (const OptionRule* rule = RuleFor(arg)) {
            // A switch gets "" so apply never sees null. A value option that is the last argument
            // gets nullptr and is refused. "--exaggeration -2" takes "-2" as the value, which
            // ParsePositive then refuses.
            const char* value = rule->takesValue ? (i + 1 < argc ? argv[++i] : nullptr) : "";
            // The comma expression stores the refusal and returns false.
            if (value == nullptr || !rule->apply(value, options)) return error = rule->refusal, false;
        } else if (arg[0] == '-' && arg[1] != '\0') {
            return error = std::string("unknown option ") + arg, false;
        } else if (!options.land.path.empty()) {
            return error = "one land file at a time", false;
        } else {
            options.land.path = arg;
        }
    }
    return true;
}

bool CheckRecordOptions(const ViewerOptions& options, std::string& error) {
    const RecordOptions& record = options.record;
    const FollowOptions& follow = options.follow;
    // Checks the follow settings against their defaults, so a height or speed equal to the default
    // passes even without --follow.
    if (follow.track.empty() && (follow.height != kDefaultFollowHeight || follow.speed != kDefaultFollowSpeed))
        return error = "--follow-height and --follow-speed go with --follow TRACK", false;
    // A follow returns from this branch, so the --view check further down does not apply to it.
    // --record DIR with --fps or --size is allowed.
    if (!follow.track.empty()) {
        if (options.land.path.empty()) return error = "--follow needs a land FILE", false;
        if (!record.flightPath.empty()) return error = "--follow and --path are two flights: give one", false;
        if (record.folder.empty() && record.fpsOrSizeGiven)
            return error = "--path, --fps and --size go with --record DIR", false;
        return true;
    }
    // Without a record folder, a flight path, --fps or --size is refused.
    if (record.folder.empty()) {
        if (record.flightPath.empty() && !record.fpsOrSizeGiven) return true;
        error = "--path, --fps and --size go with --record DIR";
        return false;
    }
    if (options.land.path.empty() || record.flightPath.empty()) {
        error = "--record needs a land FILE and --path FLIGHT";
        return false;
    }
    // Reached only when recording with both a land file and a flight path.
    if (!options.view.empty()) {
        error = "--view does not go with --record: the flight places the camera";
        return false;
    }
    return true;
}

bool CheckImageOptions(const ViewerOptions& options, std::string& error) {
    // Passes when no bands were given or when an image was given. Only bands without an image are
    // refused.
    if (options.land.imageBands.empty() || !options.land.imagePath.empty()) return true;
    error = "--bands goes with --image IMAGE: it names the image's red, green and blue bands";
    return false;
}
