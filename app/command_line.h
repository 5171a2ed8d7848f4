// The viewer's command line: nothing, or one elevation raster to fly over
// as streamed land, with its options, among them a recorded flight.
#pragma once
#include <cstddef>
#include <string>

#include "app/follow_track.h"
#include "stream/land_options.h"

// A flight along a camera path drawn into numbered pictures instead of the
// interactive loop (--record DIR --path FLIGHT).
struct RecordOptions {
    std::string folder;  // empty: no recording
    std::string flightPath;
    int fps = 30;
    int width = 1024, height = 768;
    bool fpsOrSizeGiven = false;
};

// --goto LAT,LON[,HEIGHT]: where on the globe the camera starts, HEIGHT
// metres above the ground.
constexpr double kDefaultGotoHeight = 1000;
struct GotoOptions {
    bool given = false;
    double latitude = 0, longitude = 0, height = kDefaultGotoHeight;
};

// "LAT,LON[,HEIGHT]": latitude from -90 to 90 and longitude from -180 to 180
// degrees, height above 0 and at most 50,000 km; false for anything else.
bool ParseGoto(const char* text, GotoOptions& go);

struct ViewerOptions {
    LandOptions land;  // land.path empty: the viewer as autoexec.csf leaves it
    bool help = false;
    RecordOptions record;
    FollowOptions follow;                  // a flight along a track instead of flying by hand or along --path
    std::string view;                      // --view: a saved view to start at (empty: none)
    std::string viewsFile = "views.path";  // where CamKeepView appends
    GotoOptions go;
};

// False with one line of reason for an unknown option, a missing or bad
// value, or a second file.
bool ParseViewerArguments(int argc, const char* const* argv, ViewerOptions& options, std::string& error);

// False with one line of reason for recording options that do not go
// together: --record without a land file or without --path, or --path,
// --fps or --size without --record, or --view with it; --follow without a
// land FILE or with --path, --follow-height or --follow-speed without --follow.
bool CheckRecordOptions(const ViewerOptions& options, std::string& error);

// False with one line of reason for --goto without a land FILE, or with
// what places the camera itself (--record, --view, --follow).
bool CheckGotoOptions(const ViewerOptions& options, std::string& error);

// False with one line of reason for --bands without --image.
bool CheckImageOptions(const ViewerOptions& options, std::string& error);

// What --help prints.
const char* ViewerUsage();
