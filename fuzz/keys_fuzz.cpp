// Keys, buttons and mouse moves through the window callbacks, as GLFW hands
// them over, with frames in between, so that the bound actions (quit,
// console, free cursor, pause, movement, turns) run as well as the console.
//   0x20-0x7E  a key tapped (pressed and released before the next frame):
//              the GLFW key of that character, so typed text reaches the
//              console as a user types it; '\n' taps Enter
//   0x80-0xFF  a key from the table below held down, or released if held
//   0x01-0x08  a mouse button held down, or released if held
//   0x0B-0x0E  the cursor moved right, left, down, up
//   0x0F-0x10  the wheel turned up, down
//   0x11       a frame (at most kMaxFrames per input; one is always drawn)
//   0x12       the last key repeated, as a held key does
#include <GLFW/glfw3.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/platform.h"
#include "app/shell.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr int kMaxFrames = 16;

// Every GLFW key but the printable ones (the gaps between their codes
// included), the movement keys, and codes no key has.
std::vector<int> HoldableKeys() {
    std::vector<int> keys;
    for (int key = GLFW_KEY_ESCAPE; key <= GLFW_KEY_LAST; ++key)
        if (key <= GLFW_KEY_END || key >= GLFW_KEY_CAPS_LOCK) keys.push_back(key);
    for (int key : {GLFW_KEY_W, GLFW_KEY_S, GLFW_KEY_A, GLFW_KEY_D, GLFW_KEY_UNKNOWN, GLFW_KEY_LAST + 1, 400, INT_MIN})
        keys.push_back(key);
    return keys;
}

struct Session {
    std::vector<bool> held;
    bool buttonHeld[8] = {};
    double cursorX = 100, cursorY = 100;
    int lastKey = GLFW_KEY_UNKNOWN;
    int frames = 0;
};

void Tap(Session& session, int key) {
    Platform::OnKey(key, GLFW_PRESS);
    Platform::OnKey(key, GLFW_RELEASE);
    session.lastKey = key;
}

void Play(Session& session, const std::vector<int>& holdable, uint8_t byte) {
    if (byte == '\n') {
        Tap(session, GLFW_KEY_ENTER);
    } else if (byte >= 0x20 && byte <= 0x7E) {
        Tap(session, byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte);
    } else if (byte >= 0x80) {
        const size_t index = (byte - 0x80) % holdable.size();
        session.held[index] = !session.held[index];
        Platform::OnKey(holdable[index], session.held[index] ? GLFW_PRESS : GLFW_RELEASE);
        session.lastKey = holdable[index];
    } else if (byte >= 0x01 && byte <= 0x08) {
        bool& held = session.buttonHeld[byte - 1];
        held = !held;
        Platform::OnMouseButton(byte - 1, held ? GLFW_PRESS : GLFW_RELEASE);
    } else if (byte >= 0x0B && byte <= 0x0E) {
        const double step[4][2] = {{37, 0}, {-37, 0}, {0, 37}, {0, -37}};
        session.cursorX += step[byte - 0x0B][0];
        session.cursorY += step[byte - 0x0B][1];
        Platform::OnCursor(session.cursorX, session.cursorY);
    } else if (byte == 0x0F || byte == 0x10) {
        Platform::OnScroll(byte == 0x0F ? 1.0 : -1.0);
    } else if (byte == 0x11 && session.frames < kMaxFrames) {
        RunFrame();
        ++session.frames;
    } else if (byte == 0x12) {
        Platform::OnKey(session.lastKey, GLFW_REPEAT);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::StartViewer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<int> holdable = HoldableKeys();
    Session session;
    session.held.assign(holdable.size(), false);
    for (size_t i = 0; i < size; ++i) Play(session, holdable, data[i]);
    RunFrame();
    Fuzz::ResetSession();
    return 0;
}
