// Streamed land under the flight benchmark: a raster opened as the viewer
// opens it from its command line, the wait for the first frame with land
// and for full detail, a fast low flight straight across it, and the
// floor: what the land's fragment program and the sky cost over the whole
// picture, which no selection of nodes can go below.
#pragma once
#include <string>
#include <vector>

#include "bench/flight/flight_run.h"
#include "stream/land_source.h"

struct LandRun {
    std::string path;
    bool draped = false;                    // imagery over the land, not the elevation tint
    int width = 0, height = 0, levels = 0;  // finest samples, levels of the node tree
    int pixels = 0;
    float pixelError = 0;         // the error on screen the land was drawn with
    double openMs = 0;            // the open call alone
    double firstFromStartMs = 0;  // from the start-up (the window opening) to the first frame with land drawn
    double firstFromOpenMs = 0;   // from the open call to that frame
    int firstFrames = 0;          // frames drawn until then, that one included
    double settledMs = -1;        // from the open call to full detail around the camera; -1: not within the limit
    int settledFrames = 0;
    double kilometres = 0;  // flown in the loop
    Column flight;
    std::vector<double> landFloorMs, skyFloorMs;  // full-screen passes, one per frame
    double peakMb = 0;                            // the process's peak resident size at the end
    double textureMb = 0;                         // the surfaces' texels resident at the end
    double loadAverage = 0;                       // the machine's, over the flight's last minute
};

// Opens the land in the current terrain and measures it; false when it does
// not open (the viewer has printed its ERROR line). startMs: WallMs() when
// the start-up began; pixelError: the land's error on screen, 0 for the
// viewer's own.
bool FlyOverLand(const LandOptions& land, double startMs, int frames, float pixelError, int shotFrame, LandRun& run);
