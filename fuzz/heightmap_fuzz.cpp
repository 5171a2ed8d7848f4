// Raw heightmaps with any map and patch size. The first four bytes give the
// two sizes, the rest is the file. A size byte with its top bit set means a
// power of two, 1 to 32768 (0x80 + exponent); otherwise the two bytes are
// any number from -8192 up. Big maps meet the memory guard under the fuzzing
// budget. The terrain is kept between runs, as the viewer rebuilds it in place, and
// one frame is culled and drawn over every map.
#include <cstddef>
#include <cstdint>

#include "app/camera.h"
#include "app/config.h"
#include "app/shell.h"
#include "fuzz/fuzz_support.h"
#include "terrain/terrain.h"

namespace {

int SizeOf(uint8_t high, uint8_t low) {
    if (high & 0x80) return 1 << (high & 0x0F);
    return ((high << 8) | low) - 0x2000;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::StartViewer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const int mapSize = SizeOf(data[0], data[1]);
    const int patchSize = SizeOf(data[2], data[3]);
    Fuzz::WriteInput("fuzz_map.raw", data + 4, size - 4);
    Terrain& terrain = CurrentTerrainOrNew(TerrainSettingsFromConfig());
    terrain.LoadHeightmap("fuzz_map.raw", mapSize, patchSize, MainCamera().farDistance);
    RunFrame();
    const float half = float(terrain.SamplesPerSide() >> 1);
    for (float x : {-half, -half + 0.5f, 0.0f, half - 0.25f, half})
        for (float z : {-half, 0.3f, half}) terrain.HeightAt(x, z, 1);
    return 0;
}
