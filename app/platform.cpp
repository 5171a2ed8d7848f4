#include "app/platform.h"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <array>
#include <cmath>

#include "app/input.h"

namespace {

GLFWwindow* window = nullptr;
bool keyRepeat = false;
double wheelTotal = 0;
// Capturing or releasing the cursor moves GLFW's reported position (and on
// some X servers the first report after it is measured from a stale point):
// the next report only re-anchors the last position, so the view does not jump.
bool cursorAnchorPending = false;

// GLFW 3 key code -> input code (GLFW 2 numbering). The two libraries agree
// on printable keys and nowhere else (GLFW 3 Escape is 256 and Enter 257,
// GLFW 2 Escape is 257 and Enter 294), so every key is listed.
//
//   printable: space, ' , - . / 0-9 ; = A-Z [ \ ]   same ASCII code
//   grave accent (left of 1 on US keyboards)          94, the circumflex key
//                                                     of keyboards that print
//                                                     ^ there, so "KEY_^" binds it
//   Escape 257, F1-F25 258-282, Up 283, Down 284, Left 285, Right 286,
//   L/R Shift 287/288, L/R Ctrl 289/290, L/R Alt 291/292, Tab 293, Enter 294,
//   Backspace 295, Insert 296, Delete 297, Page Up 298, Page Down 299,
//   Home 300, End 301, keypad 0-9 302-311, keypad / * - + . = Enter 312-318,
//   Num Lock 319, Caps Lock 320, Scroll Lock 321, Pause 322,
//   L/R Super 323/324, Menu 325
//   no input code: the two extra keys of non-US keyboards, Print Screen,
//   F26 and beyond
using KeyTable = std::array<short, GLFW_KEY_LAST + 1>;

KeyTable BuildKeyTable() {
    KeyTable table;
    table.fill(-1);
    auto same = [&table](int key) { table[key] = short(key); };
    auto map = [&table](int glfw3Key, int inputCode) { table[glfw3Key] = short(inputCode); };

    for (int key : {GLFW_KEY_SPACE, GLFW_KEY_APOSTROPHE, GLFW_KEY_COMMA, GLFW_KEY_MINUS,
                    GLFW_KEY_PERIOD, GLFW_KEY_SLASH, GLFW_KEY_SEMICOLON, GLFW_KEY_EQUAL,
                    GLFW_KEY_LEFT_BRACKET, GLFW_KEY_BACKSLASH, GLFW_KEY_RIGHT_BRACKET})
        same(key);
    for (int key = GLFW_KEY_0; key <= GLFW_KEY_9; ++key) same(key);
    for (int key = GLFW_KEY_A; key <= GLFW_KEY_Z; ++key) same(key);
    map(GLFW_KEY_GRAVE_ACCENT, '^');

    map(GLFW_KEY_ESCAPE, 257);
    for (int i = 0; i < 25; ++i) map(GLFW_KEY_F1 + i, 258 + i);
    map(GLFW_KEY_UP, 283);
    map(GLFW_KEY_DOWN, 284);
    map(GLFW_KEY_LEFT, 285);
    map(GLFW_KEY_RIGHT, 286);
    map(GLFW_KEY_LEFT_SHIFT, 287);
    map(GLFW_KEY_RIGHT_SHIFT, 288);
    map(GLFW_KEY_LEFT_CONTROL, 289);
    map(GLFW_KEY_RIGHT_CONTROL, 290);
    map(GLFW_KEY_LEFT_ALT, 291);
    map(GLFW_KEY_RIGHT_ALT, 292);
    map(GLFW_KEY_TAB, 293);
    map(GLFW_KEY_ENTER, 294);
    map(GLFW_KEY_BACKSPACE, 295);
    map(GLFW_KEY_INSERT, 296);
    map(GLFW_KEY_DELETE, 297);
    map(GLFW_KEY_PAGE_UP, 298);
    map(GLFW_KEY_PAGE_DOWN, 299);
    map(GLFW_KEY_HOME, 300);
    map(GLFW_KEY_END, 301);
    for (int i = 0; i < 10; ++i) map(GLFW_KEY_KP_0 + i, 302 + i);
    map(GLFW_KEY_KP_DIVIDE, 312);
    map(GLFW_KEY_KP_MULTIPLY, 313);
    map(GLFW_KEY_KP_SUBTRACT, 314);
    map(GLFW_KEY_KP_ADD, 315);
    map(GLFW_KEY_KP_DECIMAL, 316);
    map(GLFW_KEY_KP_EQUAL, 317);
    map(GLFW_KEY_KP_ENTER, 318);
    map(GLFW_KEY_NUM_LOCK, 319);
    map(GLFW_KEY_CAPS_LOCK, 320);
    map(GLFW_KEY_SCROLL_LOCK, 321);
    map(GLFW_KEY_PAUSE, 322);
    map(GLFW_KEY_LEFT_SUPER, 323);
    map(GLFW_KEY_RIGHT_SUPER, 324);
    map(GLFW_KEY_MENU, 325);
    return table;
}

void KeyEvent(GLFWwindow*, int key, int, int action, int) { Platform::OnKey(key, action); }
void MouseButtonEvent(GLFWwindow*, int button, int action, int) { Platform::OnMouseButton(button, action); }
void CursorEvent(GLFWwindow*, double x, double y) { Platform::OnCursor(x, y); }
void ScrollEvent(GLFWwindow*, double, double yOffset) { Platform::OnScroll(yOffset); }
void SizeEvent(GLFWwindow*, int width, int height) { WindowSizeCallback(width, height); }

}  // namespace

namespace Platform {

bool Init() { return glfwInit() == GLFW_TRUE; }

void Terminate() {
    if (window) glfwDestroyWindow(window);
    window = nullptr;
    glfwTerminate();
}

void ResolveWindowSize(int& width, int& height) {
    if (width > 0 && height <= 0)
        height = width * 3 / 4;
    else if (width <= 0 && height > 0)
        width = height * 4 / 3;
    else if (width <= 0 && height <= 0) {
        width = 640;
        height = 480;
    }
}

bool OpenWindow(int width, int height, int colorBits, int depthBits, bool fullscreen) {
    ResolveWindowSize(width, height);
    const int channelBits = std::max(0, colorBits / 4);
    glfwDefaultWindowHints();
    for (int hint : {GLFW_RED_BITS, GLFW_GREEN_BITS, GLFW_BLUE_BITS, GLFW_ALPHA_BITS})
        glfwWindowHint(hint, channelBits);
    glfwWindowHint(GLFW_DEPTH_BITS, std::max(0, depthBits));
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
    GLFWmonitor* monitor = fullscreen ? glfwGetPrimaryMonitor() : nullptr;
    window = glfwCreateWindow(width, height, "Quadscape", monitor, nullptr);
    if (!window) return false;
    glfwMakeContextCurrent(window);
    return true;
}

GLFWwindow* Window() { return window; }

bool WindowOpen() { return window && !glfwWindowShouldClose(window); }

void SwapBuffers() {
    glfwPollEvents();
    glfwSwapBuffers(window);
}

void SetWindowSize(int width, int height) {
    if (!window) return;
    ResolveWindowSize(width, height);
    int currentWidth, currentHeight;
    glfwGetWindowSize(window, &currentWidth, &currentHeight);
    if (currentWidth != width || currentHeight != height) glfwSetWindowSize(window, width, height);
}

void RegisterWindowSizeCallback() {
    glfwSetWindowSizeCallback(window, SizeEvent);
    int width, height;
    glfwGetWindowSize(window, &width, &height);
    WindowSizeCallback(width, height);
}

void RegisterInputCallbacks() {
    glfwSetKeyCallback(window, KeyEvent);
    glfwSetMouseButtonCallback(window, MouseButtonEvent);
    glfwSetCursorPosCallback(window, CursorEvent);
    int x, y;
    ReadMousePosition(x, y);
    MousePosCallback(x, y);
    glfwSetScrollCallback(window, ScrollEvent);
    MouseWheelCallback(WheelPosition());
}

void ReadMousePosition(int& x, int& y) {
    double cursorX = 0, cursorY = 0;
    if (window) glfwGetCursorPos(window, &cursorX, &cursorY);
    x = int(std::floor(cursorX));
    y = int(std::floor(cursorY));
}

int WheelPosition() { return int(std::floor(wheelTotal)); }

void SetKeyRepeat(bool enabled) { keyRepeat = enabled; }

void SetCursorCaptured(bool captured) {
    cursorAnchorPending = true;
    if (window) glfwSetInputMode(window, GLFW_CURSOR, captured ? GLFW_CURSOR_DISABLED : GLFW_CURSOR_NORMAL);
}

int TranslateKey(int glfwKey) {
    static const KeyTable table = BuildKeyTable();
    if (glfwKey < 0 || glfwKey > GLFW_KEY_LAST) return -1;
    return table[glfwKey];
}

void OnKey(int glfwKey, int glfwAction) {
    const int code = TranslateKey(glfwKey);
    if (code < 0) return;
    if (glfwAction == GLFW_RELEASE)
        KeyCallback(code, 0);
    else if (glfwAction == GLFW_PRESS || keyRepeat)
        KeyCallback(code, 1);
}

void OnMouseButton(int button, int glfwAction) {
    MouseButtonCallback(button, glfwAction == GLFW_RELEASE ? 0 : 1);
}

void OnCursor(double x, double y) {
    const int ix = int(std::floor(x)), iy = int(std::floor(y));
    if (cursorAnchorPending) {
        cursorAnchorPending = false;
        lastMouseX = ix;
        lastMouseY = iy;
        return;
    }
    MousePosCallback(ix, iy);
}

void OnScroll(double yOffset) {
    wheelTotal += yOffset;
    MouseWheelCallback(WheelPosition());
}

}  // namespace Platform
