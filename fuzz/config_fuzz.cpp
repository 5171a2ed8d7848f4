// config.cfg reader: any bytes as the file.
#include <cstddef>
#include <cstdint>

#include "app/config.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::WriteInput("fuzz_config.cfg", data, size);
    ReadConfig("fuzz_config.cfg");
    ActionMap::Clear();  // the reader only appends; keep runs independent
    return 0;
}
