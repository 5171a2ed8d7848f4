// TGA images: any bytes as a ".tga" file loaded through the material
// manager, which picks the reader by the name's ending.
#include <GL/glew.h>

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "resources/material_manager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::StartViewer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::WriteInput("fuzz_image.tga", data, size);
    const GLuint texture = MaterialManager::LoadTexture("fuzz_image.tga", size % 2 == 0, GL_REPEAT);
    // Out of the cache again, so that the next run reads its own file.
    MaterialManager::ReleaseTexture(texture);
    glFinish();
    return 0;
}
