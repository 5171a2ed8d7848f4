/*
 * Wraps GLFW for the program's one window. GLFW's events are forwarded to the input handlers as
 * input codes, 0/1 states, whole cursor pixels and a cumulative wheel position. Init must come
 * before OpenWindow, and the Register functions after it, each pushing the current size or
 * positions once so their receivers start in step. SwapBuffers is where events are polled;
 * PollForQuit polls once with its own key callback and then restores the usual one.
 */
#include "app/platform.h"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <cmath>

#include "app/input.h"
#include "formats/config_file.h"
#include "formats/glfw_keys.h"

namespace {

struct PlatformState {
    GLFWwindow* window = nullptr;
    bool keyRepeat = false;
    // Scroll offsets can be fractional, so they are summed and floored only when reported.
    double wheelTotal = 0;
    // Capturing or releasing the cursor moves GLFW's reported position (and on
    // some X servers the first report after it is measured from a stale point):
    // the next report only re-anchors the last position, so the view does not jump.
    bool cursorAnchorPending = false;
    // While a build polls for quitting: which codes quit, and whether one was pressed.
    bool (*quitTest)(int code) = nullptr;
    bool quitPressed = false;
};

PlatformState platform;

void KeyEvent(GLFWwindow*, int key, int, int action, int) { Platform::OnKey(key, action); }
void MouseButtonEvent(GLFWwindow*, int button, int action, int) { Platform::OnMouseButton(button, action); }
void CursorEvent(GLFWwindow*, double x, double y) { Platform::OnCursor(x, y); }
void ScrollEvent(GLFWwindow*, double, double yOffset) { Platform::OnScroll(yOffset); }
void SizeEvent(GLFWwindow*, int width, int height) { WindowSizeCallback(width, height); }
// Installed only for the length of one PollForQuit; keys with no input code are ignored.
void QuitKeyEvent(GLFWwindow*, int key, int, int action, int) {
    const int code = InputCodeOfGlfwKey(key);
    if (action == GLFW_PRESS && code >= 0 && platform.quitTest(code)) platform.quitPressed = true;
}

}  // namespace

namespace Platform {

bool Init() { return glfwInit() == GLFW_TRUE; }

void Terminate() {
    // The window goes before GLFW itself; the null pointer then makes WindowOpen false.
    if (platform.window) glfwDestroyWindow(platform.window);
    platform.window = nullptr;
    glfwTerminate();
}

// Fills a missing side at 4:3: width 800 gives height 600, height 600 gives width 800, neither
// gives 640 x 480.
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
    if (width > kLargestWindowSide || height > kLargestWindowSide) return false;
    // Each of the four channels gets a quarter of the colour bits: 32 gives 8.
    const int channelBits = std::max(0, colorBits / 4);
    glfwDefaultWindowHints();
    for (int hint : {GLFW_RED_BITS, GLFW_GREEN_BITS, GLFW_BLUE_BITS, GLFW_ALPHA_BITS})
        glfwWindowHint(hint, channelBits);
    glfwWindowHint(GLFW_DEPTH_BITS, std::max(0, depthBits));
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
    GLFWmonitor* monitor = fullscreen ? glfwGetPrimaryMonitor() : nullptr;
    platform.window = glfwCreateWindow(width, height, "Quadscape", monitor, nullptr);
    if (!platform.window) return false;
    // Made current so the driver's limits below can be read.
    glfwMakeContextCurrent(platform.window);
    // Nor more than this driver draws into.
    GLint largest[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, largest);
    // A window larger than the driver's largest viewport is destroyed and the open fails.
    if (width <= largest[0] && height <= largest[1]) return true;
    glfwDestroyWindow(platform.window);
    platform.window = nullptr;
    return false;
}

GLFWwindow* Window() { return platform.window; }

bool WindowOpen() { return platform.window && !glfwWindowShouldClose(platform.window); }

void SwapBuffers() {
    // Events are polled before the swap, so callbacks run once per frame.
    glfwPollEvents();
    glfwSwapBuffers(platform.window);
}

bool PollForQuit(bool (*isQuit)(int code)) {
    if (!platform.window) return false;
    platform.quitTest = isQuit;
    // Only presses seen during this one poll count.
    platform.quitPressed = false;
    GLFWkeyfun previous = glfwSetKeyCallback(platform.window, QuitKeyEvent);
    glfwPollEvents();
    // Restored so the usual key handling resumes after the poll.
    glfwSetKeyCallback(platform.window, previous);
    return platform.quitPressed || glfwWindowShouldClose(platform.window);
}

void SetWindowSize(int width, int height) {
    if (!platform.window) return;
    ResolveWindowSize(width, height);
    int currentWidth, currentHeight;
    glfwGetWindowSize(platform.window, &currentWidth, &currentHeight);
    // Resized only on a real change, so an unchanged size sends no resize event.
    if (currentWidth != width || currentHeight != height) glfwSetWindowSize(platform.window, width, height);
}

void RegisterWindowSizeCallback() {
    glfwSetWindowSizeCallback(platform.window, SizeEvent);
    int width, height;
    glfwGetWindowSize(platform.window, &width, &height);
    // The current size is reported at once, before any resize event.
    WindowSizeCallback(width, height);
}

void RegisterInputCallbacks() {
    glfwSetKeyCallback(platform.window, KeyEvent);
    glfwSetMouseButtonCallback(platform.window, MouseButtonEvent);
    glfwSetCursorPosCallback(platform.window, CursorEvent);
    int x, y;
    ReadMousePosition(x, y);
    // The current cursor and wheel positions are pushed once, so the input starts from the real
    // state.
    MousePosCallback(x, y);
    glfwSetScrollCallback(platform.window, ScrollEvent);
    MouseWheelCallback(WheelPosition());
}

void ReadMousePosition(int& x, int& y) {
    double cursorX = 0, cursorY = 0;
    if (platform.window) glfwGetCursorPos(platform.window, &cursorX, &cursorY);
    // Floored to whole pixels; without a window the position reads as (0, 0).
    x = int(std::floor(cursorX));
    y = int(std::floor(cursorY));
}

// Floored: a total of -0.5 reads as -1.
int WheelPosition() { return int(std::floor(platform.wheelTotal)); }

void SetKeyRepeat(bool enabled) { platform.keyRepeat = enabled; }

void SetCursorCaptured(bool captured) {
    // Set even without a window, so the next cursor report re-anchors instead of moving the view.
    platform.cursorAnchorPending = true;
    if (platform.window)
        glfwSetInputMode(platform.window, GLFW_CURSOR, captured ? GLFW_CURSOR_DISABLED : GLFW_CURSOR_NORMAL);
}

void OnKey(int glfwKey, int glfwAction) {
    const int code = InputCodeOfGlfwKey(glfwKey);
    if (code < 0) return;
    // A release reads as 0; repeats read as 1 only while key repeat is on.
    if (glfwAction == GLFW_RELEASE)
        KeyCallback(code, 0);
    else if (glfwAction == GLFW_PRESS || platform.keyRepeat)
        KeyCallback(code, 1);
}

// Any action other than a release reads as pressed.
void OnMouseButton(int button, int glfwAction) { MouseButtonCallback(button, glfwAction == GLFW_RELEASE ? 0 : 1); }

void OnCursor(double x, double y) {
    const int ix = int(std::floor(x)), iy = int(std::floor(y));
    // The first report after capturing or releasing only re-anchors and is not passed on.
    if (platform.cursorAnchorPending) {
        platform.cursorAnchorPending = false;
        AnchorMouse(ix, iy);
        return;
    }
    MousePosCallback(ix, iy);
}

void OnScroll(double yOffset) {
    platform.wheelTotal += yOffset;
    MouseWheelCallback(WheelPosition());
}

}  // namespace Platform
