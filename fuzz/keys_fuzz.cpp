// Typed keys: every input byte is one key press handed to the console.
// Bytes below 0xE0 are that key code; the top 32 byte values stand for the
// console's special keys and for codes outside every range.
#include <climits>
#include <cstddef>
#include <cstdint>

#include "app/shell.h"
#include "console/console.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr int kSpecialKeys[32] = {
    294, 295, 298, 299,                               // ENTER, BACKSPACE, PAGEUP, PAGEDOWN
    302, 303, 304, 305, 306, 307, 308, 309, 310, 311,  // NUM_0 to NUM_9
    256, 257, 283, 284, 285, 286,                      // ESCAPE and the arrows
    312, 313, 314, 315, 316, 317, 318,                 // keypad operators, decimal point, enter
    -1, -200, 400, 1000000, INT_MIN,                   // no key at all
};

int KeyOf(uint8_t byte) { return byte < 0xE0 ? byte : kSpecialKeys[byte - 0xE0]; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::StartViewer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) Console::KeyPressed(KeyOf(data[i]));
    RunFrame();
    Fuzz::ResetSession();
    return 0;
}
