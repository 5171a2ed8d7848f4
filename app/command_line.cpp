#include "app/command_line.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

bool ParsePositive(const char* text, double most, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(value) && value > 0 && value <= most;
}

}  // namespace

const char* ViewerUsage() {
    return "Usage: quadscape [FILE] [--exaggeration N] [--cache MB]\n"
           "\n"
           "Without FILE the viewer starts as autoexec.csf leaves it.\n"
           "FILE is any elevation raster GDAL opens (GeoTIFF or Cloud-Optimized GeoTIFF,\n"
           "a VRT mosaic, SRTM HGT, an ASCII grid, a 16-bit PNG), of any size. After the\n"
           "start-up and autoexec.csf it is streamed from disk in true proportions\n"
           "(metres across and up) and the camera is placed above it. A large raster\n"
           "without overviews gets them once (FILE.ovr, or a cache folder).\n"
           "\n"
           "  --exaggeration N  vertical exaggeration over true proportions (default 1)\n"
           "  --cache MB        memory for loaded land (default 384)\n"
           "  --help            this text\n"
           "\n"
           "In the console, tersetthreshold sets the land's error on screen in pixels\n"
           "(default 2); terloadmap and tercreatemap replace the land with a resident map.\n";
}

bool ParseViewerArguments(int argc, const char* const* argv, ViewerOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const bool hasValue = i + 1 < argc;
        double value = 0;
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            options.help = true;
        } else if (std::strcmp(arg, "--exaggeration") == 0) {
            if (!hasValue || !ParsePositive(argv[++i], 1000, value)) {
                error = "--exaggeration needs a number above 0 and at most 1000";
                return false;
            }
            options.exaggeration = value;
        } else if (std::strcmp(arg, "--cache") == 0) {
            if (!hasValue || !ParsePositive(argv[++i], 1 << 20, value) || value < 16) {
                error = "--cache needs a number of megabytes from 16 to 1048576";
                return false;
            }
            options.cacheBytes = size_t(value * 1048576.0);
        } else if (arg[0] == '-' && arg[1] != '\0') {
            error = std::string("unknown option ") + arg;
            return false;
        } else if (!options.landPath.empty()) {
            error = "one land file at a time";
            return false;
        } else {
            options.landPath = arg;
        }
    }
    return true;
}
