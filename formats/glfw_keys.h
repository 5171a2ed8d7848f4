// GLFW 3 key codes -> input codes, for the viewer's platform layer and for
// the configuration tool, which binds the key a user presses. Header-only:
// the tool includes it without linking the viewer.
#pragma once
// The key codes alone: no OpenGL header comes with them.
#ifndef GLFW_INCLUDE_NONE
#define GLFW_INCLUDE_NONE
#endif
#include <GLFW/glfw3.h>

#include <array>

#include "formats/key_codes.h"

namespace GlfwKeys {

// GLFW 3 key code -> input code. The two libraries agree on printable keys
// and nowhere else (GLFW 3 Escape is 256 and Enter 257), so every key is
// listed. The grave accent (left of 1 on US keyboards) becomes the circumflex
// key of keyboards that print ^ there, so "KEY_^" binds it. No input code:
// the two extra keys of non-US keyboards, Print Screen, F26 and beyond.
using KeyTable = std::array<short, GLFW_KEY_LAST + 1>;

inline KeyTable BuildKeyTable() {
    KeyTable table;
    table.fill(-1);
    auto map = [&table](int glfw3Key, InputCode code) { table[glfw3Key] = short(code); };

    map(GLFW_KEY_SPACE, KEY_SPACE);
    map(GLFW_KEY_APOSTROPHE, KEY_APOSTROPHE);
    map(GLFW_KEY_COMMA, KEY_COMMA);
    map(GLFW_KEY_MINUS, KEY_MINUS);
    map(GLFW_KEY_PERIOD, KEY_PERIOD);
    map(GLFW_KEY_SLASH, KEY_SLASH);
    map(GLFW_KEY_SEMICOLON, KEY_SEMICOLON);
    map(GLFW_KEY_EQUAL, KEY_EQUAL);
    map(GLFW_KEY_LEFT_BRACKET, KEY_LEFT_BRACKET);
    map(GLFW_KEY_BACKSLASH, KEY_BACKSLASH);
    map(GLFW_KEY_RIGHT_BRACKET, KEY_RIGHT_BRACKET);
    for (int i = 0; i < 10; ++i) map(GLFW_KEY_0 + i, InputCode(KEY_0 + i));
    for (int i = 0; i < 26; ++i) map(GLFW_KEY_A + i, InputCode(KEY_A + i));
    map(GLFW_KEY_GRAVE_ACCENT, KEY_CIRCUMFLEX);

    map(GLFW_KEY_ESCAPE, KEY_ESCAPE);
    for (int i = 0; i < 25; ++i) map(GLFW_KEY_F1 + i, InputCode(KEY_F1 + i));
    map(GLFW_KEY_UP, KEY_UP);
    map(GLFW_KEY_DOWN, KEY_DOWN);
    map(GLFW_KEY_LEFT, KEY_LEFT);
    map(GLFW_KEY_RIGHT, KEY_RIGHT);
    map(GLFW_KEY_LEFT_SHIFT, KEY_LEFT_SHIFT);
    map(GLFW_KEY_RIGHT_SHIFT, KEY_RIGHT_SHIFT);
    map(GLFW_KEY_LEFT_CONTROL, KEY_LEFT_CONTROL);
    map(GLFW_KEY_RIGHT_CONTROL, KEY_RIGHT_CONTROL);
    map(GLFW_KEY_LEFT_ALT, KEY_LEFT_ALT);
    map(GLFW_KEY_RIGHT_ALT, KEY_RIGHT_ALT);
    map(GLFW_KEY_TAB, KEY_TAB);
    map(GLFW_KEY_ENTER, KEY_ENTER);
    map(GLFW_KEY_BACKSPACE, KEY_BACKSPACE);
    map(GLFW_KEY_INSERT, KEY_INSERT);
    map(GLFW_KEY_DELETE, KEY_DELETE);
    map(GLFW_KEY_PAGE_UP, KEY_PAGE_UP);
    map(GLFW_KEY_PAGE_DOWN, KEY_PAGE_DOWN);
    map(GLFW_KEY_HOME, KEY_HOME);
    map(GLFW_KEY_END, KEY_END);
    for (int i = 0; i < 10; ++i) map(GLFW_KEY_KP_0 + i, InputCode(KEY_KP_0 + i));
    map(GLFW_KEY_KP_DIVIDE, KEY_KP_DIVIDE);
    map(GLFW_KEY_KP_MULTIPLY, KEY_KP_MULTIPLY);
    map(GLFW_KEY_KP_SUBTRACT, KEY_KP_SUBTRACT);
    map(GLFW_KEY_KP_ADD, KEY_KP_ADD);
    map(GLFW_KEY_KP_DECIMAL, KEY_KP_DECIMAL);
    map(GLFW_KEY_KP_EQUAL, KEY_KP_EQUAL);
    map(GLFW_KEY_KP_ENTER, KEY_KP_ENTER);
    map(GLFW_KEY_NUM_LOCK, KEY_NUM_LOCK);
    map(GLFW_KEY_CAPS_LOCK, KEY_CAPS_LOCK);
    map(GLFW_KEY_SCROLL_LOCK, KEY_SCROLL_LOCK);
    map(GLFW_KEY_PAUSE, KEY_PAUSE);
    map(GLFW_KEY_LEFT_SUPER, KEY_LEFT_SUPER);
    map(GLFW_KEY_RIGHT_SUPER, KEY_RIGHT_SUPER);
    map(GLFW_KEY_MENU, KEY_MENU);
    return table;
}

}  // namespace GlfwKeys

// Input code of a GLFW 3 key code; -1 for keys that have none.
inline int InputCodeOfGlfwKey(int glfwKey) {
    static const GlfwKeys::KeyTable table = GlfwKeys::BuildKeyTable();
    if (glfwKey < 0 || glfwKey > GLFW_KEY_LAST) return -1;
    return table[glfwKey];
}
