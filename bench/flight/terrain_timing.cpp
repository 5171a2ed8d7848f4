/*
 * Adds up the wall-clock milliseconds the frame spends in Terrain::Cull and Terrain::Render into
 * one file-local TerrainTimes. Each wrapper reads WallMs around a call to its real counterpart and
 * adds the difference to its own total. ResetTerrainTimes zeroes both totals, and ReadTerrainTimes
 * returns a copy of the sums gathered since then.
 */
#include "bench/flight/terrain_timing.h"

#include "bench/flight/clocks.h"
#include "terrain/terrain.h"

namespace {

// Sums carry over from frame to frame until ResetTerrainTimes clears them.
TerrainTimes times;

}  // namespace

void ResetTerrainTimes() { times = {}; }
TerrainTimes ReadTerrainTimes() { return times; }

// The linker sends the frame's calls of Terrain::Cull and Terrain::Render
// here, and __real_ names the originals (bench/CMakeLists.txt).
extern "C" {
// Each member function is declared as a plain C function whose first parameter is the object, so
// the wrappers can forward the same arguments under the mangled names.
void __real__ZN7Terrain4CullERK11ViewFrustumd(Terrain* terrain, const ViewFrustum& view, double frameSeconds);
int __real__ZN7Terrain6RenderERK11ViewFrustumRK16TerrainDebugView(Terrain* terrain, const ViewFrustum& view,
                                                                  const TerrainDebugView& debug);

void __wrap__ZN7Terrain4CullERK11ViewFrustumd(Terrain* terrain, const ViewFrustum& view, double frameSeconds) {
    const double start = WallMs();
    __real__ZN7Terrain4CullERK11ViewFrustumd(terrain, view, frameSeconds);
    times.cullMs += WallMs() - start;
}

int __wrap__ZN7Terrain6RenderERK11ViewFrustumRK16TerrainDebugView(Terrain* terrain, const ViewFrustum& view,
                                                                  const TerrainDebugView& debug) {
    const double start = WallMs();
    // The triangle count is handed back unchanged, so the caller sees the same result it would get
    // without the wrap.
    const int triangles = __real__ZN7Terrain6RenderERK11ViewFrustumRK16TerrainDebugView(terrain, view, debug);
    times.renderMs += WallMs() - start;
    return triangles;
}
}
