// The viewer's command line: nothing, or one elevation raster to fly over
// as streamed land, with its options.
#pragma once
#include <cstddef>
#include <string>

struct ViewerOptions {
    std::string landPath;  // empty: the viewer as autoexec.csf leaves it
    double exaggeration = 1;
    size_t cacheBytes = 0;  // 0: the streamed land's default budget
    bool help = false;
};

// False with one line of reason for an unknown option, a missing or bad
// value, or a second file.
bool ParseViewerArguments(int argc, const char* const* argv, ViewerOptions& options, std::string& error);

// What --help prints.
const char* ViewerUsage();
