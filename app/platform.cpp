#include "app/platform.h"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <array>
#include <cmath>

#include "app/input.h"
#include "app/key_codes.h"

namespace {

GLFWwindow* window = nullptr;
bool keyRepeat = false;
double wheelTotal = 0;
// Capturing or releasing the cursor moves GLFW's reported position (and on
// some X servers the first report after it is measured from a stale point):
// the next report only re-anchors the last position, so the view does not jump.
bool cursorAnchorPending = false;

// GLFW 3 key code -> input code. The two libraries agree on printable keys
// and nowhere else (GLFW 3 Escape is 256 and Enter 257), so every key is
// listed. The grave accent (left of 1 on US keyboards) becomes the circumflex
// key of keyboards that print ^ there, so "KEY_^" binds it. No input code:
// the two extra keys of non-US keyboards, Print Screen, F26 and beyond.
using KeyTable = std::array<short, GLFW_KEY_LAST + 1>;

KeyTable BuildKeyTable() {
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

// The window system keeps window sizes in 16 bits and cuts larger ones, and
// the first image sent at such a size ends the process with an X error;
// no driver here draws into more than this per side either.
constexpr int kLargestWindowSide = 16384;

bool OpenWindow(int width, int height, int colorBits, int depthBits, bool fullscreen) {
    ResolveWindowSize(width, height);
    if (width > kLargestWindowSide || height > kLargestWindowSide) return false;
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
    // Nor more than this driver draws into.
    GLint largest[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, largest);
    if (width <= largest[0] && height <= largest[1]) return true;
    glfwDestroyWindow(window);
    window = nullptr;
    return false;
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
