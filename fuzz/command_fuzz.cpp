// Console command lines with any values: each input line picks a registered
// command by its first byte, types the command's full name, a blank and the
// rest of the line as values, and runs it with Enter. One frame is drawn
// after the lines.
#include <cstddef>
#include <cstdint>

#include "app/shell.h"
#include "console/console.h"
#include "formats/key_codes.h"
#include "fuzz/fuzz_support.h"

namespace {

void TypeName(const std::string& name) {
    Console::State& console = Console::GetState();
    const bool autotype = console.autotype;
    console.autotype = false;  // the name as written, not completed
    for (char c : name) Console::KeyPressed(c);
    Console::KeyPressed(' ');
    console.autotype = autotype;
}

void RunLine(const uint8_t* line, size_t length) {
    const auto& commands = Console::GetState().commandList;
    Console::ClearLine();
    TypeName(commands[line[0] % commands.size()]->name);
    for (size_t i = 1; i < length; ++i) Console::KeyPressed(line[i] > 127 ? line[i] - 256 : line[i]);
    Console::KeyPressed(KEY_ENTER);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::StartViewer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i < size && data[i] != '\n') continue;
        if (i > start) RunLine(data + start, i - start);
        start = i + 1;
    }
    RunFrame();
    Fuzz::CheckSoundState();
    Fuzz::ResetSession();
    return 0;
}
