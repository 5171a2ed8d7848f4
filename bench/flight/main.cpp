// The flight benchmark: the viewer's own start-up in a private run folder,
// then for each map a load through the console, a settling look from the
// first pose, and a fixed loop over the land drawn frame by frame exactly as
// the viewer draws it (sky, terrain, water, sprite, particles, overlay).
// Streamed land (--land FILE) is flown in a process of its own for each
// FILE, as the viewer opens it from its command line: time to the first
// frame with land and to full detail, a fast low flight straight across it,
// and the floor of full-screen passes. Run it under an X server
// (scripts/flight.sh starts one).
//
//   flight [options] [MAP...] [--land FILE...]
//                   MAP: a size (the data kit's map when the run folder has
//                   it, else generated land), or FILE:SIZE for any raw
//                   heightmap; FILE: any elevation raster GDAL opens
//   --land FILE     streamed land (repeatable)
//   --land-error P  the error on screen streamed land may make, in pixels
//   --cache MB      streamed land's memory budget (default: the viewer's)
//   --image IMAGE   imagery draped over every land (--bands R,G,B its colour bands)
//   --vector LAYERS vector layers drawn on every land (as the viewer's --vector; repeatable)
//                   (default: the viewer's)
//   --frames N      frames of the loop (default 240 over a map, 600 over land)
//   --modes LIST    columns, comma-separated: lod, perpatch, brute
//                   (default lod,perpatch)
//   --patch N       patch size (default 16)
//   --shot N        save frame N of every column as PPM in the current folder
#include <GL/glew.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/camera.h"
#include "app/shell.h"
#include "app/vector_argument.h"
#include "app/test_object.h"
#include "bench/flight/clocks.h"
#include "bench/flight/flight_run.h"
#include "bench/flight/gl_counter.h"
#include "bench/flight/land_flight.h"
#include "bench/flight/report.h"
#include "console/console.h"
#include "terrain/terrain.h"

namespace {

constexpr int kMapFrames = 240, kLandFrames = 600;

struct Options {
    int frames = 0;  // 0: each kind's default
    int patchSize = 16;
    int shotFrame = -1;
    float landPixelError = 0;  // 0: the viewer's
    size_t landCacheBytes = kDefaultLandCacheBytes;
    std::vector<std::string> modes{"lod", "perpatch"};
    std::vector<std::string> maps;
    std::vector<std::string> lands;
    std::string image;  // draped over every land
    std::vector<int> bands;
    std::vector<VectorOptions> vectors;  // drawn on every land
};

std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
        parts.push_back(text.substr(start, comma - start));
    parts.push_back(text.substr(start));
    return parts;
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--frames" && hasValue)
            options.frames = std::max(1, atoi(argv[++i]));
        else if (arg == "--patch" && hasValue)
            options.patchSize = atoi(argv[++i]);
        else if (arg == "--shot" && hasValue)
            options.shotFrame = atoi(argv[++i]);
        else if (arg == "--modes" && hasValue)
            options.modes = SplitList(argv[++i]);
        else if (arg == "--land" && hasValue)
            options.lands.push_back(argv[++i]);
        else if (arg == "--land-error" && hasValue)
            options.landPixelError = float(std::max(0.0, atof(argv[++i])));
        else if (arg == "--cache" && hasValue)
            options.landCacheBytes = size_t(std::max(16.0, atof(argv[++i])) * 1048576.0);
        else if (arg == "--image" && hasValue)
            options.image = argv[++i];
        else if (arg == "--bands" && hasValue)
            for (const std::string& band : SplitList(argv[++i])) options.bands.push_back(atoi(band.c_str()));
        else if (arg == "--vector" && hasValue) {
            if (!ParseVectorArgument(argv[++i], options.vectors.emplace_back())) return false;
        } else if (arg.rfind("--", 0) == 0)
            return false;
        else
            options.maps.push_back(arg);
    }
    for (const std::string& mode : options.modes)
        if (!FlightModeKnown(mode)) return false;
    return !options.maps.empty() || !options.lands.empty();
}

// A fresh viewer in a fresh run folder over one land; its summary, empty
// when it could not be flown.
std::string FlyLand(const std::string& path, const Options& options) {
    if (!EnterRunFolder({})) return "";
    const double start = WallMs();
    if (!StartUp(true)) {
        LeaveRunFolder();
        return "";
    }
    TestObject::SetUp();
    InstallGlCounter();
    Console::GetState().consoleOpen = false;
    LandRun run;
    const int frames = options.frames ? options.frames : kLandFrames;
    LandOptions land;
    land.path = path;
    land.cacheBytes = options.landCacheBytes;
    land.imagePath = options.image;
    land.imageBands = options.bands;
    land.vectors = options.vectors;
    const bool flown = FlyOverLand(land, start, frames, options.landPixelError, options.shotFrame, run);
    if (flown) PrintLandRun(run);
    ReleaseSubsystems();
    ShutDown();
    LeaveRunFolder();
    return flown ? LandSummary(run) : "";
}

// Each land in a child process, so that its start-up, its window and its
// peak memory are its own; the summary comes back through a pipe.
std::string FlyLandInChild(const std::string& path, const Options& options) {
    int ends[2];
    if (pipe(ends) != 0) return "";
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        const std::string summary = FlyLand(path, options);
        const bool sent = write(ends[1], summary.data(), summary.size()) == ssize_t(summary.size());
        std::fflush(stdout);
        _exit(sent && !summary.empty() ? 0 : 1);
    }
    close(ends[1]);
    std::string summary;
    char buffer[512];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) summary.append(buffer, size_t(n));
    close(ends[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return "";
    return summary;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: flight [--frames N] [--modes lod,perpatch,brute] [--patch N] [--shot N] [MAP...]\n"
                     "              [--land FILE...] [--land-error PIXELS] [--cache MB]\n"
                     "              [--image IMAGE [--bands R,G,B]] [--vector LAYERS]...\n"
                     "  MAP: a map size (the data kit's map or generated land) or FILE:SIZE\n"
                     "  FILE: an elevation raster flown over as streamed land\n");
        return 2;
    }
    std::vector<std::string> landSummaries;
    for (const std::string& land : options.lands) {
        landSummaries.push_back(FlyLandInChild(land, options));
        if (landSummaries.back().empty()) {
            std::fprintf(stderr, "flying over %s failed\n", land.c_str());
            return 1;
        }
    }
    if (!landSummaries.empty()) PrintLandSummary(landSummaries);
    if (options.maps.empty()) return 0;
    std::vector<MapSpec> maps;
    for (const std::string& text : options.maps) {
        MapSpec map;
        if (!ResolveMap(text, map)) return 1;
        maps.push_back(map);
    }
    if (!EnterRunFolder(maps)) return 1;
    if (!StartUp()) {
        LeaveRunFolder();
        return 1;
    }
    TestObject::SetUp();
    InstallGlCounter();
    // The flight shows the land; the console's panel would cover half of it.
    Console::GetState().consoleOpen = false;

    std::vector<MapResult> results;
    for (const MapSpec& map : maps) {
        MapResult result;
        if (!LoadMap(map, options.patchSize, result)) {
            LeaveRunFolder();
            return 1;
        }
        SettleAtFirstPose(result);
        for (const std::string& mode : options.modes)
            result.columns.push_back(
                FlyLoop(mode, options.frames ? options.frames : kMapFrames, options.shotFrame, map.name));
        PrintMapResult(result);
        results.push_back(std::move(result));
    }
    PrintSummary(results);
    ReleaseSubsystems();
    ShutDown();
    LeaveRunFolder();
    return 0;
}
