// ".csf" scripts: any bytes as a script run by the console, then one frame
// drawn with whatever the script made.
#include <cstddef>
#include <cstdint>

#include "app/shell.h"
#include "console/console.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::StartViewer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::WriteInput("fuzz_script.csf", data, size);
    Console::RunScript("fuzz_script.csf");
    RunFrame();
    Fuzz::CheckSoundState();
    Fuzz::ResetSession();
    return 0;
}
