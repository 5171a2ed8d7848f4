// Time the main thread spends in the terrain's two steps of each frame, Cull (for
// streamed land: selection, uploads and read requests) and Render (its
// submission to the driver), measured as the viewer's frame calls them: the
// flight benchmark's link wraps both (ld --wrap), so the frame is not
// rebuilt here and nothing is timed twice.
#pragma once

struct TerrainTimes {
    double cullMs = 0, renderMs = 0;
};

void ResetTerrainTimes();
TerrainTimes ReadTerrainTimes();  // since the reset
