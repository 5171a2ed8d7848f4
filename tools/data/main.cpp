// quadscape-data: writes every generated file the viewer reads into one
// directory. The output is the same, byte for byte, on every run.
#include <cstdio>

#include "tools/data/data_kit.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: quadscape-data OUTPUT_DIRECTORY\n");
        return 2;
    }
    return WriteDataKit(argv[1]) ? 0 : 1;
}
