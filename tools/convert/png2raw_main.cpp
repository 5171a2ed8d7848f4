// quadscape-png2raw: converts a 16-bit greyscale PNG into the raw heightmap
// the viewer loads with "terloadmap", and says which map size to give it.
#include <cstdio>
#include <string>

#include "tools/convert/png_heightmap.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "Usage: quadscape-png2raw INPUT.png OUTPUT.raw\n");
        return 2;
    }
    Heightmap map;
    std::string error;
    if (!ReadPngHeightmap(argv[1], map, error)) {
        std::fprintf(stderr, "ERROR: %s\n", error.c_str());
        return 1;
    }
    // The file is created only now, when all of it is known to be good.
    if (!WriteFileBytes(argv[2], EncodeRawHeightmap(map)))
        return 1;
    std::printf("%s: %dx%d samples, map size %d (terloadmap %s %d 16)\n", argv[2], map.SamplesPerSide(),
                map.SamplesPerSide(), map.mapSize, argv[2], map.mapSize);
    return 0;
}
