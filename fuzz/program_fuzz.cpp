// Program files: any bytes read, typed by their first line and compiled.
// The reading and compiling steps are the ones both program caches share;
// the program is deleted again so that runs do not pile them up.
#include <GL/glew.h>

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "resources/shader_program.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::StartViewer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::WriteInput("fuzz_program.vsh", data, size);
    const GLuint program = ShaderProgram::Compile("fuzz_program.vsh");
    if (program != 0) glDeleteProgramsARB(1, &program);
    return 0;
}
