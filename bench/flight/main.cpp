// The flight benchmark: the viewer's own start-up in a private run folder,
// then for each map a load through the console, a settling look from the
// first pose, and a fixed loop over the land drawn frame by frame exactly as
// the viewer draws it (sky, terrain, water, sprite, particles, overlay).
// Run it under an X server (scripts/flight.sh starts one).
//
//   flight [options] MAP...    MAP: a size (the data kit's map when the run
//                              folder has it, else generated land), or
//                              FILE:SIZE for any raw heightmap
//   --frames N      frames of the loop (default 240)
//   --modes LIST    columns, comma-separated: lod, perpatch, brute
//                   (default lod,perpatch)
//   --patch N       patch size (default 16)
//   --shot N        save frame N of every column as PPM in the current folder
#include <GL/glew.h>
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
#include "app/test_object.h"
#include "bench/flight/flight_run.h"
#include "bench/flight/gl_counter.h"
#include "bench/flight/report.h"
#include "console/console.h"
#include "terrain/terrain.h"

namespace {

struct Options {
    int frames = 240;
    int patchSize = 16;
    int shotFrame = -1;
    std::vector<std::string> modes{"lod", "perpatch"};
    std::vector<std::string> maps;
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
        else if (arg.rfind("--", 0) == 0)
            return false;
        else
            options.maps.push_back(arg);
    }
    for (const std::string& mode : options.modes)
        if (!FlightModeKnown(mode)) return false;
    return !options.maps.empty();
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: flight [--frames N] [--modes lod,perpatch,brute] [--patch N] [--shot N] MAP...\n"
                     "  MAP: a map size (the data kit's map or generated land) or FILE:SIZE\n");
        return 2;
    }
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
            result.columns.push_back(FlyLoop(mode, options.frames, options.shotFrame, map.name));
        PrintMapResult(result);
        results.push_back(std::move(result));
    }
    PrintSummary(results);
    ReleaseSubsystems();
    ShutDown();
    LeaveRunFolder();
    return 0;
}
