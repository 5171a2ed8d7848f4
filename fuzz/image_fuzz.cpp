// Images: any bytes as a file named IMAGE_FILE (".tga" or ".dds", set by the
// build) loaded through the material manager, which picks the reader by the
// name's ending.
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
    Fuzz::WriteInput(IMAGE_FILE, data, size);
    const GLuint texture = MaterialManager::LoadTexture(IMAGE_FILE, size % 2 == 0, GL_REPEAT);
    // Out of the cache again, so that the next run reads its own file.
    MaterialManager::ReleaseTexture(texture);
    glFinish();
    return 0;
}
