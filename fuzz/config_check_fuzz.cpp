// quadscape-config's checker: any bytes as config.cfg. Besides not crashing,
// what the tool would write for the model it read must check clean and read
// back into the same model.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/config/config_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const CheckResult first = CheckConfigText(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string written = WriteConfigText(first.model);
    const CheckResult second = CheckConfigText(written);
    if (second.blocked || WriteConfigText(second.model) != written) __builtin_trap();
    return 0;
}
